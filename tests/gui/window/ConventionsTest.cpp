// Desktop conventions of the main window: each shortcut triggers its action
// (key -> picture or state), Go to picture, drag and drop of a file, recent
// files order and limit in a test-only settings file, the title, fit on open,
// and the status bar texts for known samples at 8 and 10 bits.

#include "app/StatusBarInfo.h"
#include "app/WidgetRefs.h"
#include "app/WindowConventions.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"
#include "view/ViewZoom.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/Corpus.h"
#include "support/WindowWait.h"

// Delivers a key press to the shortcut map as the platform would.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* object, ulong timestamp, int key,
    Qt::KeyboardModifiers modifiers, const QString& text, bool autorep, ushort count);

namespace {

QString corpusPath(const char* name)
{
    return QString::fromStdString(std::string(ZENTRAVE_STREAMS) + "/" + name);
}

// Each test gets a fresh window, shown and active, with its settings redirected to a temporary
// folder.
class ConventionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to a throw-away ini file, never the user's.
        ASSERT_TRUE(settingsFolder.isValid());
        // The format, path and names are set before the window is built, so every QSettings the
        // window makes uses the ini file in the temporary folder; a later test checks this.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        QCoreApplication::setOrganizationName(QStringLiteral("ZentraveTest"));
        QCoreApplication::setApplicationName(QStringLiteral("ZentraveTest"));
        window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip);
        window->resize(1118, 770);
        window->show();
        // Window-context shortcuts fire only for the active window, and press() depends on them.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the test organisation and application names still
        // apply.
        window.reset();
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QString());
    }

    // Returns whether the shortcut map took the key. It then processes events and waits for a
    // navigation result, so any step or open the key starts has finished before the test reads the
    // picture.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const bool taken = qt_sendShortcutOverrideEvent(window.get(), 0, key, modifiers, QString(), false, 1);
        QApplication::processEvents();
        settle();
        return taken;
    }
    // Opens and steps run on the worker: wait until the window shows the result.
    void settle() { EXPECT_TRUE(waitForNavigation(*window)) << "no navigation result within 30 s"; }
    void open(const QString& path)
    {
        window->openBitstream(path);
        settle();
    }

    // The decoded picture's POC (one shown from the cache is decoded on request).
    int poc()
    {
        window->requestDecodedPicture();
        settle();
        return paintWidget && paintWidget->picture() ? paintWidget->picture()->poc() : -1;
    }
    QString statusText(const char* name) const
    {
        // A missing label yields "<missing>", so comparisons fail visibly instead of dereferencing
        // null.
        auto* label = window->statusBar()->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    QTemporaryDir settingsFolder;
    std::unique_ptr<Zentrave> window;
};

// Right and Left move one picture; End goes to the last and Home to the first; PageUp and PageDown
// go to the previous and next IRAP. At either end a key is still taken, but the picture stays
// where it is. In this stream the frame index equals the POC at every step.
TEST_F(ConventionsTest, ShortcutsStepThroughThePictures)
{
    open(corpusPath("ra_main.bin"));
    ASSERT_EQ(poc(), 0);
    // ra_main: 17 pictures, POC 0 an IDR, POC 16 a CRA (key interval 16).
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int poc;
    } steps[] = {
        { Qt::Key_Right, Qt::NoModifier, 1 }, { Qt::Key_Right, Qt::NoModifier, 2 },
        { Qt::Key_Left, Qt::NoModifier, 1 }, { Qt::Key_End, Qt::NoModifier, 16 },
        { Qt::Key_Left, Qt::NoModifier, 15 }, { Qt::Key_PageUp, Qt::NoModifier, 0 },
        { Qt::Key_PageDown, Qt::NoModifier, 16 },
        { Qt::Key_PageDown, Qt::NoModifier, 16 }, // no IRAP after it
        { Qt::Key_Home, Qt::NoModifier, 0 }, { Qt::Key_Left, Qt::NoModifier, 0 }, // nothing before the first
    };
    for (const auto& step : steps) {
        // Every key must be taken by the shortcut map, even one that cannot move.
        EXPECT_TRUE(press(step.key, step.modifiers)) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(poc(), step.poc) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(window->frameIndex(), step.poc);
    }
}

TEST_F(ConventionsTest, ShortcutsZoomCloseAndGoFullScreen)
{
    open(corpusPath("ra_main.bin"));
    QApplication::processEvents();
    ViewZoom* zoom = window->conventions()->zoom();
    // The fitted scale for the view as it is now (the docks settle their widths after the tables fill).
    auto fitted = [] {
        return ViewZoom::fitScale(paintWidget->picture()->picWidth(), paintWidget->picture()->picHeight(),
            paintWidget->width(), paintWidget->height());
    };
    EXPECT_TRUE(zoom->fitMode()) << "a file opens fitted to the view";
    EXPECT_DOUBLE_EQ(paintWidget->scale(), fitted());

    // Zoom keys move in steps of 1.25: 1.0 up to 1.25, then down to 1.0 and 0.8. F refits, and
    // Ctrl+0 is a second key for actual size.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        double scale; // 0: the fitted scale
    } steps[] = {
        { Qt::Key_1, Qt::NoModifier, 1.0 },
        { Qt::Key_Plus, Qt::ControlModifier, 1.25 },
        { Qt::Key_Minus, Qt::ControlModifier, 1.0 },
        { Qt::Key_Minus, Qt::ControlModifier, 0.8 },
        { Qt::Key_F, Qt::NoModifier, 0 },
        { Qt::Key_0, Qt::ControlModifier, 1.0 },
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(press(step.key, step.modifiers));
        EXPECT_DOUBLE_EQ(paintWidget->scale(), step.scale == 0 ? fitted() : step.scale)
            << QKeySequence(step.key | int(step.modifiers)).toString().toStdString();
    }

    // F11 toggles full screen on and then off.
    EXPECT_TRUE(press(Qt::Key_F11));
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(press(Qt::Key_F11));
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);

    // Ctrl+W leaves no picture and a closed navigator, and the title goes back to the bare
    // application name.
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_EQ(paintWidget->picture(), nullptr);
    EXPECT_FALSE(window->navigator().isOpen());
    EXPECT_EQ(window->windowTitle(), "Zentrave");

    // Ctrl+Q only hides the window; the fixture's pointer still owns it, and TearDown destroys it.
    EXPECT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_FALSE(window->isVisible());
}

// Each action is found by object name, must have exactly this shortcut text, and must be listed in
// some menu of the menu bar.
TEST_F(ConventionsTest, EveryActionShowsItsShortcutInAMenu)
{
    const struct {
        const char* action;
        const char* keys;
    } expected[] = {
        { "actionOpen", "Ctrl+O" },
        { "actionClose", "Ctrl+W" },
        { "actionQuit", "Ctrl+Q" },
        { "actionZoomFit", "F" },
        { "actionZoomActual", "1" },
        { "actionZoomIn", "Ctrl++" },
        { "actionZoomOut", "Ctrl+-" },
        { "actionFullScreen", "F11" },
        { "actionNextPicture", "Right" },
        { "actionPreviousPicture", "Left" },
        { "actionFirstPicture", "Home" },
        { "actionLastPicture", "End" },
        { "actionNextIrap", "PgDown" },
        { "actionPreviousIrap", "PgUp" },
        { "actionGoToPicture", "Ctrl+G" },
    };
    for (const auto& e : expected) {
        QAction* action = window->conventions()->action(QLatin1String(e.action));
        ASSERT_NE(action, nullptr) << e.action;
        EXPECT_EQ(action->shortcut().toString(), e.keys) << e.action;
        bool inMenu = false;
        // Only the direct entries of each top-level menu are searched; actions inside a submenu
        // would not be found.
        for (QAction* menu : window->menuBar()->actions())
            inMenu = inMenu || menu->menu()->actions().contains(action);
        EXPECT_TRUE(inMenu) << e.action;
    }
    // Ctrl+0 is an extra key, so it is in shortcuts() but not in shortcut().
    EXPECT_TRUE(
        window->conventions()->action("actionZoomActual")->shortcuts().contains(QKeySequence("Ctrl+0")));
}

// A plain number is taken as a POC, and "#n" as a decode index; spaces around the text are
// accepted. With the listed decoding order, #1 is POC 5, #2 is POC 3 and #9 is POC 13. POC 17,
// decode index #17 (there are 17 pictures, so indices stop at 16) and non-numbers all return false
// and leave POC 13 shown.
TEST_F(ConventionsTest, GoToPictureTakesAPocOrADecodeIndex)
{
    open(corpusPath("ra_main.bin"));
    WindowConventions* conventions = window->conventions();
    // Decoding order of ra_main (its encoder's mini-GOP): 0 5 3 1 2 4 8 7 6 13 ...
    const struct {
        const char* text;
        bool found;
        int poc;
    } cases[] = {
        { "12", true, 12 },
        { " 4 ", true, 4 },
        { "#1", true, 5 },
        { "#2", true, 3 },
        { "#9", true, 13 },
        { "17", false, 13 },
        { "#17", false, 13 },
        { "abc", false, 13 },
        { "0", true, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conventions->goToPictureText(QLatin1String(c.text)), c.found) << c.text;
        // The wait runs even after a refusal; poc() then still reports the picture shown before.
        settle();
        EXPECT_EQ(poc(), c.poc) << c.text;
    }
}

// A remote URL and a drag of two local files are both refused, and nothing opens. A single local
// file is accepted and opened, and the window then shows its name in the title and its full path
// in the path label.
TEST_F(ConventionsTest, DroppedFileOpensAndOthersAreRefused)
{
    const QString path = corpusPath("ra_main.bin");
    auto drag = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        // A refused drag enter means the drop is never sent, as on a real desktop.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // Opening runs on the worker, so the result is awaited before the drop's acceptance is
        // read.
        settle();
        return drop.isAccepted();
    };
    EXPECT_FALSE(drag({ QUrl(QStringLiteral("https://example.org/a.bin")) }));
    EXPECT_FALSE(drag({ QUrl::fromLocalFile(path), QUrl::fromLocalFile(corpusPath("main10.bin")) }));
    EXPECT_FALSE(window->navigator().isOpen());

    EXPECT_TRUE(drag({ QUrl::fromLocalFile(path) }));
    EXPECT_EQ(window->currentFile(), path);
    EXPECT_EQ(poc(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ra_main.bin — Zentrave"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("labelFilePath"))->text(), path);
}

// After clip0 to clip11 the list holds the newest ten, clip11 down to clip2. Adding clip5 again
// moves it to the front with no second entry. Opening ra_main then puts it first and drops clip2,
// which makes clip3 the menu's last entry.
TEST_F(ConventionsTest, RecentFilesNewestFirstWithoutRepeatsAtMostTen)
{
    WindowConventions* conventions = window->conventions();
    EXPECT_TRUE(conventions->recentFiles().isEmpty());
    for (int i = 0; i < 12; i++)
        conventions->addRecentFile(QStringLiteral("/streams/clip%1.bin").arg(i));
    conventions->addRecentFile(QStringLiteral("/streams/clip5.bin"));
    QStringList expected = { QStringLiteral("/streams/clip5.bin") };
    for (int i = 11; i >= 2; i--) {
        if (i != 5)
            expected << QStringLiteral("/streams/clip%1.bin").arg(i);
    }
    EXPECT_EQ(conventions->recentFiles(), expected);

    // Opening a file puts it first; the menu lists the same files.
    open(corpusPath("ra_main.bin"));
    const QStringList files = conventions->recentFiles();
    ASSERT_EQ(files.size(), 10);
    EXPECT_EQ(files.first(), corpusPath("ra_main.bin"));
    QMenu* recent = window->findChild<QMenu*>(QStringLiteral("menuOpenRecent"));
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 10);
    EXPECT_TRUE(recent->actions().first()->text().endsWith(corpusPath("ra_main.bin")));
    EXPECT_TRUE(recent->actions().last()->text().endsWith(QStringLiteral("/streams/clip3.bin")));

    // The list survives the window: it is in the settings file.
    window.reset();
    window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip);
    EXPECT_EQ(window->conventions()->recentFiles(), files);
    EXPECT_TRUE(QSettings().fileName().startsWith(settingsFolder.path()))
        << QSettings().fileName().toStdString();
}

// With nothing saved, restoreLayout sizes the window to four fifths of the available screen, or to
// the minimum size hint if that is larger. Closing then saves the chosen size and the dock moved
// to the right. A new window starts with the dock on the left, and only restoreLayout brings back
// the saved size and side.
TEST_F(ConventionsTest, FirstRunFitsTheScreenLaterRunsRestoreTheLayout)
{
    // No settings yet: four fifths of the screen (or the window's minimum), centred.
    window->conventions()->restoreLayout();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize expected
        = QSize(screen.width() * 4 / 5, screen.height() * 4 / 5).expandedTo(window->minimumSizeHint());
    EXPECT_EQ(window->size(), expected);

    const QSize chosen = QSize(900, 700).expandedTo(window->minimumSizeHint());
    window->resize(chosen);
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("dockWidgetSelectionInfo"));
    ASSERT_NE(dock, nullptr);
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    QApplication::processEvents();
    window->close(); // saves the layout
    window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip);
    EXPECT_EQ(
        window->dockWidgetArea(window->findChild<QDockWidget*>(QStringLiteral("dockWidgetSelectionInfo"))),
        Qt::LeftDockWidgetArea);
    window->conventions()->restoreLayout();
    EXPECT_EQ(window->size(), chosen);
    EXPECT_EQ(
        window->dockWidgetArea(window->findChild<QDockWidget*>(QStringLiteral("dockWidgetSelectionInfo"))),
        Qt::RightDockWidgetArea);
}

// ffmpeg wraps the raw stream into MP4, with -r 25 and genpts supplying timestamps, then copies it
// into MKV. The window opens the MKV through its extracted stream: 17 pictures, the last being POC
// 16. A second MKV holding MPEG-4 video is refused with a status message, and the first file stays
// open.
TEST_F(ConventionsTest, ContainerOpensThroughItsExtractedStream)
{
    // Skipped, not failed, when ffmpeg cannot be run.
    if (system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString mkv = folder.filePath(QStringLiteral("clip.mkv"));
    const QString mp4 = folder.filePath(QStringLiteral("clip.mp4"));
    const QString other = folder.filePath(QStringLiteral("other.mkv"));
    ASSERT_EQ(system(("ffmpeg -v error -y -fflags +genpts -r 25 -i "
                  + shellQuote(corpusPath("ra_main.bin").toStdString()) + " -c copy "
                  + shellQuote(mp4.toStdString()) + " && ffmpeg -v error -y -i "
                  + shellQuote(mp4.toStdString()) + " -c copy " + shellQuote(mkv.toStdString()))
                         .c_str()),
        0);
    open(mkv);
    EXPECT_EQ(poc(), 0);
    EXPECT_EQ(window->currentFile(), mkv);
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("labelFilePath"))
                    ->text()
                    .contains("offsets are of the extracted stream"));
    EXPECT_EQ(window->pictureTable().pictures().size(), 17u);
    // lastPicture starts the step; settle then waits for it before the POC is read.
    EXPECT_TRUE(window->lastPicture());
    settle();
    EXPECT_EQ(poc(), 16);

    ASSERT_EQ(system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=5 -t 1 -c:v mpeg4 "
                  + shellQuote(other.toStdString()))
                         .c_str()),
        0);
    open(other);
    EXPECT_EQ(window->currentFile(), mkv) << "the open file stays";
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("no HEVC track"))
        << window->statusBar()->currentMessage().toStdString();
}

// A luma sample and its chroma samples of the first output picture, decoded
// by ffmpeg (an independent decoder) to planar samples.
struct Samples {
    // −1 marks a value that could not be read.
    int y = -1, cb = -1, cr = -1;
};

// ffmpeg decodes the first frame to raw planar 4:2:0 (yuv420p, or little-endian 10-bit
// yuv420p10le), and the whole output is read from the pipe. For 416 × 240 the luma plane holds
// 99840 samples and each chroma plane 24960, so 149760 bytes are expected at 8 bits and 299520 at
// 10. A failed pipe or any other size leaves every field at −1.
Samples referenceSamples(const std::string& stream, int width, int height, bool wide, int x, int y)
{
    Samples samples;
    const std::string command = "ffmpeg -v error -i " + shellQuote(stream)
        + " -frames:v 1 -f rawvideo -pix_fmt " + (wide ? "yuv420p10le" : "yuv420p") + " - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return samples;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.append(buffer, n);
    pclose(pipe);
    const size_t unit = wide ? 2 : 1;
    const size_t lumaSize = size_t(width) * height, chromaSize = lumaSize / 4;
    if (bytes.size() != (lumaSize + 2 * chromaSize) * unit)
        return samples;
    auto at = [&](size_t index) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + index * unit;
        // 10-bit samples are stored low byte first.
        return wide ? p[0] | (p[1] << 8) : p[0];
    };
    samples.y = at(size_t(y) * width + x);
    // Chroma index: half the row, times half the width, plus half the column. For (37, 101) that
    // is 50 × 208 + 18 = 10418.
    const size_t c = size_t(y / 2) * (width / 2) + x / 2;
    samples.cb = at(lumaSize + c);
    samples.cr = at(lumaSize + chromaSize + c);
    return samples;
}

// For an 8-bit and a 10-bit stream, the pointer text must begin with the sample's position and its
// Y, Cb and Cr values as decoded by ffmpeg, followed by the CU under the pointer. That text must
// also equal StatusBarInfo::pointerText for the same picture and point. A click then fills the
// selection table, whose CU size must appear in the pointer text.
TEST_F(ConventionsTest, StatusBarDescribesPictureAndSampleAt8And10Bits)
{
    if (system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const struct {
        const char* name;
        bool wide;
        int x, y;
    } cases[] = {
        { "ra_main.bin", false, 37, 101 },
        { "main10.bin", true, 200, 17 },
    };
    for (const auto& c : cases) {
        const QString path = corpusPath(c.name);
        open(path);
        ASSERT_NE(paintWidget->picture(), nullptr);
        const TComPic& picture = *paintWidget->picture();
        const Samples expected = referenceSamples(path.toStdString(), 416, 240, c.wide, c.x, c.y);
        ASSERT_GE(expected.y, 0) << c.name;

        // Point at the sample through the view, then click for the selection table's CU size.
        const QPointF at(paintWidget->offsetX() + (c.x + 0.5) * paintWidget->scale(),
            paintWidget->offsetY() + (c.y + 0.5) * paintWidget->scale());
        // The pointer sits at the sample's centre (+0.5) in widget coordinates, so truncation
        // lands exactly on (x, y) at any scale.
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(paintWidget, &move);
        const QString pointer = statusText("statusPointer");
        const QString samples = QStringLiteral("(%1, %2) Y %3 Cb %4 Cr %5")
                                    .arg(c.x)
                                    .arg(c.y)
                                    .arg(expected.y)
                                    .arg(expected.cb)
                                    .arg(expected.cr);
        EXPECT_TRUE(pointer.startsWith(samples + " | CU ")) << pointer.toStdString() << "\n"
                                                            << samples.toStdString();
        EXPECT_EQ(StatusBarInfo::pointerText(picture, c.x, c.y), pointer);

        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(paintWidget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(paintWidget, &release);
        // Row 2 must be labelled "CU size" before its value is trusted.
        ASSERT_EQ(selectionTable->item(2, 0)->text(), "CU size");
        const QString cuSize = selectionTable->item(2, 1)->text(); // e.g. "16x16"
        EXPECT_TRUE(pointer.contains(QStringLiteral("| CU %1 at ").arg(cuSize))) << pointer.toStdString();

        EXPECT_EQ(statusText("statusFile"), QString::fromLatin1(c.name));
        // The picture shown right after opening is POC 0 at decode index 0, and its NAL text ends
        // in " I".
        EXPECT_EQ(statusText("statusPicture"), "POC 0 | decode 0");
        EXPECT_TRUE(statusText("statusNal").endsWith(" I")) << statusText("statusNal").toStdString();
        EXPECT_TRUE(statusText("statusBytes").endsWith(" bytes"));
        // The zoom text is the scale times 100, rounded.
        EXPECT_EQ(
            statusText("statusZoom"), QStringLiteral("Zoom %1%").arg(qRound(paintWidget->scale() * 100)));
    }
    // Outside the picture: no sample.
    EXPECT_TRUE(StatusBarInfo::pointerText(*paintWidget->picture(), 416, 0).isEmpty());
    // Points outside the picture, x = 416 (one past the last column of the 416-wide picture) and x
    // = −1, both give empty pointer text.
    EXPECT_TRUE(StatusBarInfo::pointerText(*paintWidget->picture(), -1, 5).isEmpty());
}

} // namespace
