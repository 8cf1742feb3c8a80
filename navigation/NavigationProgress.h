#pragma once
// The worker's progress in the status bar: what it does and how many pictures
// of about how many are decoded, shown once a request has run for 150 ms, and
// the background index scan; and tasks that run outside the worker (an
// export's decode), after the same delay. Esc cancels the running request
// or task.

#include <QObject>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;
class QWidget;
class NavigationWorker;
struct NavigationResult;

class NavigationProgress : public QObject {
    Q_OBJECT

public:
    // shortcutScope receives the Esc shortcut.
    NavigationProgress(QStatusBar* statusBar, QWidget* shortcutScope, NavigationWorker* worker);

    // The label's text as shown (empty while hidden), for tests.
    QString text() const;
    bool isShown() const;

    // Starts watching the index scan of a newly opened file.
    void watchIndex();
    // A task outside the worker, shown (with a busy bar) once it has run for
    // the delay, until finishTask; Esc meanwhile emits taskCancelled.
    void startTask(const QString& what);
    void finishTask();

signals:
    void taskCancelled();

private:
    void started(int kind, int target);
    void progressed(int done, int total);
    void finished();
    void pollIndex();
    void refresh();

    NavigationWorker* m_worker;
    QLabel* m_label;
    QProgressBar* m_bar;
    QTimer* m_delay;
    QTimer* m_indexPoll;
    QTimer* m_taskDelay;
    QString m_task; // empty: none
    bool m_taskShown = false;
    QString m_what;
    int m_done = 0;
    int m_total = 0;
    bool m_running = false;
    bool m_delayPassed = false;
};
