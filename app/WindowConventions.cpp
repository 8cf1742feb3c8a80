/*
 * Builds the desktop conventions around a Zentrave window whose form and File menu already exist.
 * The constructor finds the picture view, creates the zoom controller and the status bar info,
 * routes zoom and pointer callbacks into the status bar, then adds the menus. Window signals drive
 * the rest: fileOpened sets the title, status and recent list and marks a fit as pending,
 * pictureShown applies that fit, and fileClosed drops the temporary folder of an extracted stream.
 * streamPathFor runs before the open request, so m_extracted describes the file that fileOpened
 * later reports. An event filter on the window and the view handles drops, saves the layout on
 * close and keeps the full-screen check in step.
 */
#include "app/WindowConventions.h"

#include "app/StatusBarInfo.h"
#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "demux/HevcExtraction.h"
#include "view/MainPaintWidget.h"
#include "view/ViewZoom.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#ifndef ZENTRAVE_VERSION
// Shown in the About box when the build defines no version.
#define ZENTRAVE_VERSION "unknown"
#endif

namespace {

// Settings keys for the recent-file list, the window geometry and the dock and toolbar state; they
// are read and written only when settingsEnabled() holds.
const char kRecentKey[] = "recentFiles";
const char kGeometryKey[] = "window/geometry";
const char kStateKey[] = "window/state";

// The local file of a drag, if it carries exactly one.
QString droppedFile(const QMimeData* data)
{
    // Data without URLs, or with several of them, yields an empty path, so a drag of several files
    // is refused as a whole.
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().first();
    // A remote URL also gives an empty path, which the event filter treats as nothing to accept.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

WindowConventions::WindowConventions(Zentrave* window)
    : QObject(window)
    , m_window(window)
{
    // Looked up by object name, so the window must construct this object after setupUi has made
    // the view.
    auto* view = window->findChild<MainPaintWidget*>(QStringLiteral("mainPaintWidget"));
    m_zoom = new ViewZoom(view);
    m_status = new StatusBarInfo(window);
    // Every later zoom change refreshes the zoom label; the call below shows the starting scale,
    // since no change has happened yet.
    m_zoom->onZoomChanged = [this, view] { m_status->showZoom(view->scale()); };
    m_status->showZoom(view->scale());
    view->onPointerMoved = [this](int x, int y) { m_status->showPointer(x, y); };

    // Menus are appended in this order after the window's own File menu; createViewMenu needs
    // m_zoom, which is made above.
    createFileMenu();
    createViewMenu();
    createGoMenu();
    createHelpMenu();

    connect(window, &Zentrave::fileOpened, this, &WindowConventions::fileOpened);
    connect(window, &Zentrave::fileClosed, this, &WindowConventions::fileClosed);
    connect(window, &Zentrave::pictureShown, this, &WindowConventions::pictureShown);

    // Both window and view are filtered, so a drop on either opens the file; Close and
    // WindowStateChange are acted on only for the window.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    view->installEventFilter(this);
}

WindowConventions::~WindowConventions() = default;

QString WindowConventions::openDialogFilters()
{
    // Static so the window's own open dialog can use the same filters.
    return tr("HEVC streams (*.bin *.hevc *.h265 *.265 *.bit);;Containers (*.mp4 *.mov *.mkv *.ts *.m2ts);;"
              "All files (*)");
}

QAction* WindowConventions::addAction(
    QMenu* menu, const char* objectName, const QString& text, const QList<QKeySequence>& keys)
{
    // Parented to the window rather than the menu, so action() finds every action by object name
    // through findChild on the window.
    auto* action = new QAction(text, m_window);
    action->setObjectName(QLatin1String(objectName));
    action->setShortcuts(keys);
    menu->addAction(action);
    return action;
}

QAction* WindowConventions::action(const QString& objectName) const
{
    // Null when no action under the window has that object name.
    return m_window->findChild<QAction*>(objectName);
}

void WindowConventions::createFileMenu()
{
    // Takes the first menu of the bar and its first action as File and Open, which holds because
    // the window's createMenus runs before this constructor.
    QMenu* file = m_window->menuBar()->actions().first()->menu();
    QAction* open = file->actions().first();
    open->setObjectName(QStringLiteral("actionOpen"));
    open->setShortcut(QKeySequence::Open);

    m_recentMenu = file->addMenu(tr("Open Recent"));
    m_recentMenu->setObjectName(QStringLiteral("menuOpenRecent"));
    // Filled at once from the settings, so recent files are offered before any file is opened.
    fillRecentMenu();
    file->addSeparator();
    connect(addAction(file, "actionClose", tr("Close"), { QKeySequence(Qt::CTRL + Qt::Key_W) }),
        &QAction::triggered, m_window, &Zentrave::closeBitstream);
    file->addSeparator();
    connect(addAction(file, "actionQuit", tr("Quit"), { QKeySequence(Qt::CTRL + Qt::Key_Q) }),
        &QAction::triggered, m_window, &QWidget::close);
}

void WindowConventions::createViewMenu()
{
    QMenu* view = m_window->menuBar()->addMenu(tr("View"));
    view->setObjectName(QStringLiteral("menuView"));
    QAction* fit = addAction(view, "actionZoomFit", tr("Zoom to Fit"), { QKeySequence(Qt::Key_F) });
    // Actual size answers to 1 and to Ctrl+0; zoom in takes both Ctrl+Plus and Ctrl+Equal, so the
    // key works whether or not Shift is held.
    QAction* actual = addAction(view, "actionZoomActual", tr("Actual Size (100%)"),
        { QKeySequence(Qt::Key_1), QKeySequence(Qt::CTRL + Qt::Key_0) });
    QAction* in = addAction(view, "actionZoomIn", tr("Zoom In"),
        { QKeySequence(Qt::CTRL + Qt::Key_Plus), QKeySequence(Qt::CTRL + Qt::Key_Equal) });
    QAction* out
        = addAction(view, "actionZoomOut", tr("Zoom Out"), { QKeySequence(Qt::CTRL + Qt::Key_Minus) });
    connect(fit, &QAction::triggered, m_zoom, &ViewZoom::zoomToFit);
    connect(actual, &QAction::triggered, m_zoom, &ViewZoom::zoomActualSize);
    connect(in, &QAction::triggered, m_zoom, &ViewZoom::zoomIn);
    connect(out, &QAction::triggered, m_zoom, &ViewZoom::zoomOut);
    view->addSeparator();
    m_fullScreen = addAction(view, "actionFullScreen", tr("Full Screen"), { QKeySequence(Qt::Key_F11) });
    m_fullScreen->setCheckable(true);
    connect(m_fullScreen, &QAction::toggled, this, [this](bool on) {
        // Only the full-screen flag is switched, keeping the other state flags such as maximised.
        m_window->setWindowState(on ? m_window->windowState() | Qt::WindowFullScreen
                                    : m_window->windowState() & ~Qt::WindowFullScreen);
    });

    // Without a mainToolBar child the zoom actions exist only in the View menu.
    if (auto* toolBar = m_window->findChild<QToolBar*>(QStringLiteral("mainToolBar"))) {
        for (QAction* action : { fit, actual, in, out })
            toolBar->addAction(action);
    }
}

void WindowConventions::createGoMenu()
{
    QMenu* go = m_window->menuBar()->addMenu(tr("Go"));
    go->setObjectName(QStringLiteral("menuGo"));
    auto* next = m_window->findChild<QAbstractButton*>(QStringLiteral("pushButtonNextFrame"));
    auto* previous = m_window->findChild<QAbstractButton*>(QStringLiteral("pushButtonPrevFrame"));
    // The step buttons' own slots do the stepping.
    connect(addAction(go, "actionNextPicture", tr("Next Picture"), { QKeySequence(Qt::Key_Right) }),
        &QAction::triggered, next, &QAbstractButton::click);
    connect(addAction(go, "actionPreviousPicture", tr("Previous Picture"), { QKeySequence(Qt::Key_Left) }),
        &QAction::triggered, previous, &QAbstractButton::click);
    go->addSeparator();
    // These call the window's navigation methods directly; their bool results are ignored here.
    connect(addAction(go, "actionFirstPicture", tr("First Picture"), { QKeySequence(Qt::Key_Home) }),
        &QAction::triggered, m_window, &Zentrave::firstPicture);
    connect(addAction(go, "actionLastPicture", tr("Last Picture"), { QKeySequence(Qt::Key_End) }),
        &QAction::triggered, m_window, &Zentrave::lastPicture);
    connect(addAction(go, "actionNextIrap", tr("Next IRAP Picture"), { QKeySequence(Qt::Key_PageDown) }),
        &QAction::triggered, m_window, &Zentrave::nextIrapPicture);
    connect(
        addAction(go, "actionPreviousIrap", tr("Previous IRAP Picture"), { QKeySequence(Qt::Key_PageUp) }),
        &QAction::triggered, m_window, &Zentrave::previousIrapPicture);
    go->addSeparator();
    connect(
        addAction(go, "actionGoToPicture", tr("Go to Picture..."), { QKeySequence(Qt::CTRL + Qt::Key_G) }),
        &QAction::triggered, this, &WindowConventions::askGoToPicture);
}

void WindowConventions::createHelpMenu()
{
    QMenu* help = m_window->menuBar()->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* about = addAction(help, "actionAbout", tr("About Zentrave"), {});
    // With this role Qt can move the entry into the application menu on platforms that have one.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &WindowConventions::showAbout);
}

// QSettings() with no arguments takes its location from the organisation name, so without a name
// nothing is read or written.
bool WindowConventions::settingsEnabled() const { return !QCoreApplication::organizationName().isEmpty(); }

QStringList WindowConventions::recentFiles() const
{
    if (!settingsEnabled())
        return {};
    // A missing key yields an empty list.
    return QSettings().value(QLatin1String(kRecentKey)).toStringList();
}

void WindowConventions::addRecentFile(const QString& path)
{
    if (!settingsEnabled())
        return;
    // Stored absolute, so the same file reached through different relative paths is a single
    // entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    // Example: with [a, b, c] stored, opening b gives [b, a, c]; once the list holds more than
    // kRecentFiles (10), the oldest entries fall off the end.
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFiles)
        files.removeLast();
    QSettings().setValue(QLatin1String(kRecentKey), files);
    fillRecentMenu();
}

void WindowConventions::fillRecentMenu()
{
    // clear() deletes the previous actions together with their connections before the list is
    // rebuilt.
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); i++) {
        const QString path = files[i];
        // &1 ... &9, then 1&0: a mnemonic for each.
        const QString label = (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("1&0 ")) + path;
        QAction* action = m_recentMenu->addAction(label);
        // The path is captured by value, so each action opens its own file; m_window as context
        // drops the connection with the window.
        connect(action, &QAction::triggered, m_window, [this, path] { m_window->openBitstream(path); });
    }
    // An empty list leaves the submenu shown but disabled.
    m_recentMenu->setEnabled(!files.isEmpty());
}

QString WindowConventions::streamPathFor(const QString& path)
{
    // Reset first, so a plain stream opened after a container is not reported as extracted.
    m_extracted = false;
    // Converted with the platform's file-name encoding for the byte-path demux functions.
    const std::string local = QFile::encodeName(path).toStdString();
    // A file not judged a container is returned as it is, and the worker reads it directly.
    if (!fileLooksLikeContainer(local))
        return path;
    const HevcExtraction extraction = extractHevcFromFile(local);
    if (!extraction.ok()) {
        // The reason goes to both the status bar and the file path label; the empty return stops
        // loadBitstream before it touches the open file's state.
        m_window->statusBar()->showMessage(QString::fromStdString(extraction.error));
        if (auto* label = m_window->findChild<QLabel*>(QStringLiteral("labelFilePath")))
            label->setText(path + QStringLiteral(" — ") + QString::fromStdString(extraction.error));
        return QString();
    }
    // Each extraction gets a new temporary folder, removed when m_extractFolder is reset or
    // replaced; e.g. clip.mp4 becomes clip.hevc inside it.
    m_extractFolder = std::make_unique<QTemporaryDir>();
    const QString streamPath = m_extractFolder->filePath(QFileInfo(path).completeBaseName() + ".hevc");
    QFile file(streamPath);
    // Fails when the folder could not be made, the file cannot be opened, or fewer bytes were
    // written than the stream holds.
    if (!m_extractFolder->isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(
               reinterpret_cast<const char*>(extraction.stream.data()), qint64(extraction.stream.size()))
            != qint64(extraction.stream.size())) {
        m_window->statusBar()->showMessage(tr("cannot write the extracted stream to %1").arg(streamPath));
        return QString();
    }
    m_extracted = true;
    return streamPath;
}

void WindowConventions::fileOpened(const QString& path)
{
    // The title uses the path the user chose, so for a container it shows the container's name
    // rather than the extracted .hevc.
    m_window->setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" — Zentrave"));
    // For a container the label notes that byte offsets refer to the extracted stream, not to the
    // container file.
    if (m_extracted) {
        if (auto* label = m_window->findChild<QLabel*>(QStringLiteral("labelFilePath")))
            label->setText(path + tr(" (HEVC track extracted; offsets are of the extracted stream)"));
    }
    m_status->showFile(path, m_extracted);
    addRecentFile(path);
    // The first picture shown after an open is fitted, whatever zoom mode was in force before.
    m_fitPending = true;
}

void WindowConventions::fileClosed()
{
    m_window->setWindowTitle(QStringLiteral("Zentrave"));
    m_status->clear();
    // Resetting removes the temporary folder together with any stream extracted into it.
    m_extractFolder.reset();
}

void WindowConventions::pictureShown()
{
    // Fits the first picture of a file, and every picture while the zoom is in fit mode, so each
    // new picture is fitted again.
    if (m_fitPending || m_zoom->fitMode())
        m_zoom->zoomToFit();
    m_fitPending = false;
    m_status->showPicture();
}

bool WindowConventions::goToPictureText(const QString& text)
{
    // Example: " #12 " trims to "#12" and asks for decode index 12; "12" asks for POC 12; "#" or
    // "abc" fail toInt and return false without navigating.
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (trimmed.startsWith(QLatin1Char('#'))) {
        const int index = trimmed.mid(1).toInt(&ok);
        return ok && m_window->goToDecodeIndex(index);
    }
    const int poc = trimmed.toInt(&ok);
    return ok && m_window->goToPicture(poc);
}

void WindowConventions::askGoToPicture()
{
    bool accepted = false;
    const QString text = QInputDialog::getText(m_window, tr("Go to Picture"),
        tr("POC, or # and the decode index (e.g. 12 or #12):"), QLineEdit::Normal, QString(), &accepted);
    // A cancelled dialog does nothing; a failed jump shows its message for 5000 ms.
    if (accepted && !goToPictureText(text))
        m_window->statusBar()->showMessage(tr("No picture %1").arg(text.trimmed()), 5000);
}

void WindowConventions::showAbout()
{
    // The demuxer's description is HTML-escaped because the text is shown as rich text.
    const QString text = tr("<h3>Zentrave %1</h3>"
                            "<p>An analyzer for H.265/HEVC bitstreams with its own decoding core.</p>"
                            "<p>Libraries used:</p><ul>"
                            "<li>Qt %2 (LGPL-3.0)</li>"
                            "<li>%3, as a demuxer for MP4/MOV, Matroska and MPEG-TS</li>"
                            "<li>zentrave-cli: CLI11 (BSD-3-Clause), nlohmann-json (MIT)</li></ul>")
                             .arg(QStringLiteral(ZENTRAVE_VERSION))
                             .arg(QLatin1String(qVersion()))
                             .arg(QString::fromStdString(demuxerLibraryDescription()).toHtmlEscaped());
    QMessageBox::about(m_window, tr("About Zentrave"), text);
}

void WindowConventions::restoreLayout()
{
    // Geometry comes from the settings only when they are enabled; otherwise it is empty and the
    // default size below applies.
    const QByteArray geometry
        = settingsEnabled() ? QSettings().value(QLatin1String(kGeometryKey)).toByteArray() : QByteArray();
    if (geometry.isEmpty() || !m_window->restoreGeometry(geometry)) {
        // First run: most of the screen, centred.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Example: on an available area of 1920×1080 the window becomes 1536×864, unless its
            // minimum size hint is larger, and is centred on that area.
            const QSize size(area.width() * 4 / 5, area.height() * 4 / 5);
            m_window->resize(size.expandedTo(m_window->minimumSizeHint()));
            m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
        }
    }
    // Dock and toolbar state is restored even when the geometry fell back to the default.
    if (settingsEnabled())
        m_window->restoreState(QSettings().value(QLatin1String(kStateKey)).toByteArray());
}

void WindowConventions::saveLayout() const
{
    // Run from the event filter on the window's Close event, so the state saved is that of the
    // window as it closes.
    if (!settingsEnabled())
        return;
    QSettings settings;
    settings.setValue(QLatin1String(kGeometryKey), m_window->saveGeometry());
    settings.setValue(QLatin1String(kStateKey), m_window->saveState());
}

bool WindowConventions::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!droppedFile(drag->mimeData()).isEmpty()) {
            // Accepting DragEnter is what lets Qt deliver the Drop that follows; returning true
            // stops the event here.
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(drop->mimeData());
        if (!path.isEmpty()) {
            drop->acceptProposedAction();
            // Goes through the same path as the menus, so a dropped container is extracted by
            // streamPathFor as well.
            m_window->openBitstream(path);
            return true;
        }
        break;
    }
    case QEvent::Close:
        // Only the window's own Close saves the layout; close events of the view are ignored.
        if (watched == m_window)
            saveLayout();
        break;
    case QEvent::WindowStateChange:
        // Keeps the check in step when full screen is entered or left some other way; the null
        // test covers events before createViewMenu has made the action.
        if (watched == m_window && m_fullScreen)
            m_fullScreen->setChecked(m_window->isFullScreen());
        break;
    default:
        break;
    }
    // Events not consumed above continue to their target.
    return QObject::eventFilter(watched, event);
}
