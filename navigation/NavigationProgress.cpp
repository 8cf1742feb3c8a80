/*
 * Puts the navigation worker's state into the status bar as a label and a bar. The worker's
 * requestStarted, progress and finished signals set the request state, and startTask and
 * finishTask set a task outside the worker. A poll timer reads the index scan. Each change ends in
 * refresh(), which picks the one thing to show. Requests and tasks appear only after their 150 ms
 * timers fire, so quick steps never flash the label.
 */
#include "navigation/NavigationProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include "navigation/NavigationWorker.h"

namespace {

// Delay before a request or task is shown; kIndexPollMs is the period of the index poll.
constexpr int kShowAfterMs = 150;
constexpr int kIndexPollMs = 200;

} // namespace

NavigationProgress::NavigationProgress(
    QStatusBar* statusBar, QWidget* shortcutScope, NavigationWorker* worker)
    : QObject(statusBar)
    , m_worker(worker)
    , m_label(new QLabel(statusBar))
    , m_bar(new QProgressBar(statusBar))
    , m_delay(new QTimer(this))
    , m_indexPoll(new QTimer(this))
    , m_taskDelay(new QTimer(this))
{
    m_label->setObjectName(QStringLiteral("navigationProgressLabel"));
    m_bar->setObjectName(QStringLiteral("navigationProgressBar"));
    m_bar->setMaximumWidth(160);
    m_bar->setTextVisible(false);
    statusBar->addWidget(m_label);
    statusBar->addWidget(m_bar);
    // Both stay hidden until refresh() finds something to show.
    m_label->hide();
    m_bar->hide();

    m_delay->setSingleShot(true);
    m_delay->setInterval(kShowAfterMs);
    connect(m_delay, &QTimer::timeout, this, [this] {
        m_delayPassed = true;
        refresh();
    });
    m_indexPoll->setInterval(kIndexPollMs);
    connect(m_indexPoll, &QTimer::timeout, this, &NavigationProgress::pollIndex);

    connect(worker, &NavigationWorker::requestStarted, this, &NavigationProgress::started);
    connect(worker, &NavigationWorker::progress, this, &NavigationProgress::progressed);
    connect(worker, &NavigationWorker::finished, this, &NavigationProgress::finished);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), shortcutScope);
    escape->setContext(Qt::WindowShortcut);
    // Esc cancels the worker's request and, when a task is set, ends it and tells its owner
    // through taskCancelled.
    connect(escape, &QShortcut::activated, this, [this] {
        m_worker->cancel();
        if (!m_task.isEmpty()) {
            finishTask();
            emit taskCancelled();
        }
    });
    m_taskDelay->setSingleShot(true);
    m_taskDelay->setInterval(kShowAfterMs);
    connect(m_taskDelay, &QTimer::timeout, this, [this] {
        m_taskShown = true;
        refresh();
    });
}

void NavigationProgress::startTask(const QString& what)
{
    m_task = what;
    // Restarting the delay makes a new task wait 150 ms again, even if a task was already shown.
    m_taskShown = false;
    m_taskDelay->start();
    refresh();
}

void NavigationProgress::finishTask()
{
    m_task.clear();
    m_taskShown = false;
    m_taskDelay->stop();
    refresh();
}

QString NavigationProgress::text() const
{
    // isVisibleTo the status bar gives the label's own state even while the window is not on
    // screen.
    return m_label->isVisibleTo(m_label->parentWidget()) ? m_label->text() : QString();
}

bool NavigationProgress::isShown() const { return m_label->isVisibleTo(m_label->parentWidget()); }

void NavigationProgress::watchIndex() { m_indexPoll->start(); }

void NavigationProgress::started(int kind, int target)
{
    switch (kind) {
    case NavigationRequest::Open:
        m_what = tr("Opening");
        break;
    case NavigationRequest::Next:
        m_what = tr("Decoding the next picture");
        break;
    case NavigationRequest::Previous:
        m_what = tr("Decoding the previous picture");
        break;
    case NavigationRequest::Close:
        m_what = tr("Closing");
        break;
    // GoTo lands here, with target being the POC the worker sent.
    default:
        m_what = tr("Decoding picture %1").arg(target);
        break;
    }
    m_done = 0;
    m_total = 0;
    m_running = true;
    m_delayPassed = false;
    // Each request restarts the delay, so a request finishing within 150 ms is never shown.
    m_delay->start();
    refresh();
}

void NavigationProgress::progressed(int done, int total)
{
    m_done = done;
    m_total = total;
    refresh();
}

void NavigationProgress::finished()
{
    m_running = false;
    m_delay->stop();
    refresh();
}

void NavigationProgress::pollIndex()
{
    size_t scanned = 0, total = 0;
    m_worker->indexProgress(scanned, total);
    // Stops once the scan is done; with a total of 0 it stops at the first poll.
    if (scanned >= total)
        m_indexPoll->stop();
    refresh();
}

void NavigationProgress::refresh()
{
    QString text;
    int value = 0, maximum = 0;
    // A running request goes before a task, and a task before the index scan.
    if (m_running && m_delayPassed) {
        text = m_total > 0
            ? tr("%1: %2 of %3 pictures decoded (Esc cancels)").arg(m_what).arg(m_done).arg(m_total)
            : tr("%1 (Esc cancels)").arg(m_what);
        value = m_done;
        maximum = m_total;
    } else if (!m_task.isEmpty() && m_taskShown) {
        text = tr("%1 (Esc cancels)").arg(m_task);
    } else if (m_indexPoll->isActive()) {
        size_t scanned = 0, total = 0;
        m_worker->indexProgress(scanned, total);
        if (total > 0 && scanned < total) {
            // Shifting by 20 gives whole megabytes: 3,145,728 bytes scanned shows as 3.
            text = tr("Indexing: %1 of %2 MB").arg(scanned >> 20).arg(total >> 20);
            value = int(scanned >> 20);
            maximum = int(total >> 20);
        }
    }
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    // A maximum of 0, as for a task or a request with no total yet, gives the range 0 to 0, which
    // Qt draws as a busy indicator.
    m_bar->setRange(0, maximum);
    m_bar->setValue(value);
    m_bar->setVisible(!text.isEmpty());
}
