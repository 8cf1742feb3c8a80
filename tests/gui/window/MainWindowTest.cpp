/*
 * Checks the Zentrave main window against its form: object names and exact classes, the order of
 * widgets inside layouts, dock, tab and control settings, and the global table and view
 * references. It also checks behaviour: the step buttons, the open dialog, the view-mode radio
 * buttons, the stats dialog's life, layout stability, the empty view and filling the parameter set
 * tables. The fixture builds a fresh window for each test. answerOpenDialog and watchAfterAnswer
 * drive the modal file dialog from timers, because triggering the open action blocks inside the
 * dialog's own event loop.
 */
#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComVPS.h"
#include "stats/StatsDialog.h"
#include "tables/ParameterSetTables.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/WindowWait.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip); }
    // The window is destroyed first, so any StatsDialog it cleans up is already gone. The
    // top-level widgets still left are dialogs the window failed to remove. Deleting them keeps
    // them out of statsDialogs() counts in later tests.
    void TearDown() override
    {
        window.reset();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<StatsDialog*>(widget))
                delete widget; // only reached if the window leaked its dialog
    }

    // findChild searches all descendants by object name. It returns nullptr when no object has
    // that name or the object is not a T, so callers that dereference the result rely on the form
    // being intact.
    template <typename T> T* child(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    std::unique_ptr<Zentrave> window;
};

// The StatsDialog is created without a parent, so findChild on the window cannot reach it. It is
// found among the application's top-level widgets instead.
QList<StatsDialog*> statsDialogs()
{
    QList<StatsDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<StatsDialog*>(widget))
            dialogs.append(dialog);
    return dialogs;
}

QString widgetAt(QLayout* layout, int index)
{
    QLayoutItem* item = layout ? layout->itemAt(index) : nullptr;
    if (!item)
        return QStringLiteral("<none>");
    if (item->widget())
        return item->widget()->objectName();
    return item->layout() ? item->layout()->objectName() : QStringLiteral("<spacer>");
}

} // namespace

// className() gives the most derived class, so each entry must match exactly; a subclass of the
// listed class would fail, unlike a qobject_cast check.
TEST_F(MainWindowTest, WidgetTreeHasNamedObjectsOfTheRightClass)
{
    const struct {
        const char* name;
        const char* className;
    } objects[] = {
        { "centralWidget", "QWidget" },
        { "verticalLayout_5", "QVBoxLayout" },
        { "labelFilePath", "QLabel" },
        { "mainPaintWidget", "MainPaintWidget" },
        { "menuBar", "QMenuBar" },
        { "mainToolBar", "QToolBar" },
        { "statusBar", "QStatusBar" },
        { "dockWidgetControlPanel", "QDockWidget" },
        { "dockWidgetContents", "QWidget" },
        { "verticalLayout_2", "QVBoxLayout" },
        { "horizontalLayout_2", "QHBoxLayout" },
        { "pushButtonPrevFrame", "QPushButton" },
        { "lcdNumberFrameNumber", "QLCDNumber" },
        { "pushButtonNextFrame", "QPushButton" },
        { "horizontalLayout_3", "QHBoxLayout" },
        { "radioButtonPrediction", "QRadioButton" },
        { "radioButtonTransform", "QRadioButton" },
        { "radioButtonStats", "QRadioButton" },
        { "dockWidgetSyntaxInfo", "QDockWidget" },
        { "dockWidgetContents_5", "QWidget" },
        { "verticalLayout", "QVBoxLayout" },
        { "tabWidget", "QTabWidget" },
        { "dockWidgetSelectionInfo", "QDockWidget" },
        { "dockWidgetContents_2", "QWidget" },
        { "verticalLayout_14", "QVBoxLayout" },
        { "selectionInfoTableWidget", "TableWidget" },
    };
    EXPECT_STREQ(window->metaObject()->className(), "Zentrave");
    EXPECT_EQ(window->objectName(), "Zentrave");
    EXPECT_EQ(window->size(), QSize(1118, 770));
    for (const auto& object : objects) {
        const QObject* found = window->findChild<QObject*>(QLatin1String(object.name));
        ASSERT_NE(found, nullptr) << object.name;
        EXPECT_STREQ(found->metaObject()->className(), object.className) << object.name;
    }

    EXPECT_EQ(window->centralWidget(), child<QWidget>("centralWidget"));
    EXPECT_EQ(window->menuBar(), child<QMenuBar>("menuBar"));
    EXPECT_EQ(window->statusBar(), child<QStatusBar>("statusBar"));
    EXPECT_EQ(window->toolBarArea(child<QToolBar>("mainToolBar")), Qt::TopToolBarArea);
    // The menu bar's geometry is fixed at the window's full width of 1118 and a height of 21.
    EXPECT_EQ(child<QMenuBar>("menuBar")->geometry(), QRect(0, 0, 1118, 21));

    auto* central = child<QLayout>("verticalLayout_5");
    EXPECT_EQ(widgetAt(central, 0), "labelFilePath");
    EXPECT_EQ(widgetAt(central, 1), "mainPaintWidget");
    auto* control = child<QLayout>("verticalLayout_2");
    EXPECT_EQ(widgetAt(control, 0), "horizontalLayout_2");
    EXPECT_EQ(widgetAt(control, 1), "horizontalLayout_3");
    auto* steps = child<QLayout>("horizontalLayout_2");
    EXPECT_EQ(widgetAt(steps, 0), "pushButtonPrevFrame");
    EXPECT_EQ(widgetAt(steps, 1), "lcdNumberFrameNumber");
    EXPECT_EQ(widgetAt(steps, 2), "pushButtonNextFrame");
    auto* modes = child<QLayout>("horizontalLayout_3");
    EXPECT_EQ(widgetAt(modes, 0), "radioButtonPrediction");
    EXPECT_EQ(widgetAt(modes, 1), "radioButtonTransform");
    EXPECT_EQ(widgetAt(modes, 2), "radioButtonStats");
    EXPECT_EQ(widgetAt(child<QLayout>("verticalLayout_14"), 0), "selectionInfoTableWidget");

    // verticalLayout_7 sits inside the VPS tab, yet it shares the same spacing of 6 and margins of
    // 11 as the dock and central layouts.
    for (const char* name :
        { "verticalLayout_5", "verticalLayout_2", "verticalLayout_7", "verticalLayout_14" }) {
        auto* layout = child<QLayout>(name);
        ASSERT_NE(layout, nullptr) << name;
        EXPECT_EQ(layout->spacing(), 6) << name;
        EXPECT_EQ(layout->contentsMargins(), QMargins(11, 11, 11, 11)) << name;
    }
}

TEST_F(MainWindowTest, SyntaxTabsHoldOneTableEachInOrder)
{
    const struct {
        const char* tab;
        const char* layout;
        const char* title;
        const char* table;
    } tabs[] = {
        { "tab_2", "verticalLayout_7", "VPS", "VPStableWidget" },
        { "tab_3", "verticalLayout_8", "SPS", "SPStableWidget" },
        { "tab_4", "verticalLayout_9", "PPS", "PPStableWidget" },
        { "tab_5", "verticalLayout_10", "Slice", "SLICEtableWidget" },
        { "tab_6", "verticalLayout_11", "CU", "CUtableWidget" },
        { "tab_7", "verticalLayout_12", "PU", "PUtableWidget" },
        { "tab_8", "verticalLayout_13", "TU", "TUtableWidget" },
    };
    auto* tabWidget = child<QTabWidget>("tabWidget");
    ASSERT_NE(tabWidget, nullptr);
    // The loop below indexes tabs[0..6], so the count must be exactly 7 before it runs.
    ASSERT_EQ(tabWidget->count(), 7);
    EXPECT_EQ(tabWidget->currentIndex(), 0);
    EXPECT_EQ(tabWidget->font().family(), "Arial");
    for (int i = 0; i < 7; ++i) {
        const auto& tab = tabs[i];
        EXPECT_EQ(tabWidget->widget(i)->objectName(), tab.tab);
        EXPECT_EQ(tabWidget->tabText(i), tab.title);
        QLayout* layout = tabWidget->widget(i)->layout();
        ASSERT_NE(layout, nullptr) << tab.tab;
        EXPECT_EQ(layout->objectName(), tab.layout);
        EXPECT_EQ(widgetAt(layout, 0), tab.table);
        auto* table = child<TableWidget>(tab.table);
        ASSERT_NE(table, nullptr) << tab.table;
        EXPECT_EQ(table->styleSheet(), "font: 9pt \"Arial\";") << tab.table;
    }
    auto* selection = child<TableWidget>("selectionInfoTableWidget");
    EXPECT_EQ(selection->styleSheet(), "font: 9pt \"Arial\";");
    EXPECT_EQ(selection->font().family(), "Arial");
    EXPECT_EQ(selection->gridStyle(), Qt::SolidLine);
}

// Dock sizes come from the form, checked before show(); titles, areas and positions are checked
// after the window is laid out.
TEST_F(MainWindowTest, DocksAreStackedOnTheLeftWithTheirSettings)
{
    const QDockWidget::DockWidgetFeatures movableFloatable
        = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    const struct {
        const char* name;
        const char* title;
        const char* contents;
        QSize minimum;
        QSize maximum;
        QDockWidget::DockWidgetFeatures features;
    } docks[] = {
        { "dockWidgetControlPanel", "Control Panel", "dockWidgetContents", { 269, 120 }, { 524287, 120 },
            movableFloatable },
        { "dockWidgetSyntaxInfo", "Syntax Information", "dockWidgetContents_5", { 145, 254 },
            { 524287, 524287 }, movableFloatable },
        { "dockWidgetSelectionInfo", "Selection Infomation", "dockWidgetContents_2", { 89, 118 }, { 0, 0 },
            QDockWidget::DockWidgetClosable | movableFloatable },
    };
    // The form's limits; once shown, the dock's own layout adds its frame.
    for (const auto& expected : docks) {
        auto* dock = child<QDockWidget>(expected.name);
        ASSERT_NE(dock, nullptr) << expected.name;
        EXPECT_EQ(dock->minimumSize(), expected.minimum) << expected.name;
        // QSize(0, 0) counts as empty, so the selection dock's { 0, 0 } entry skips the maximum
        // check, while both 524287 limits are compared.
        if (!expected.maximum.isEmpty()) {
            EXPECT_EQ(dock->maximumSize(), expected.maximum) << expected.name;
        }
    }

    // Geometry and dock areas are only settled once the window is shown and the pending layout
    // events are processed.
    window->show();
    QApplication::processEvents();

    // Starting from -1 lets a first dock at top 0 pass; each later dock must then sit strictly
    // lower, which proves the table's order is the vertical stacking order.
    int previousTop = -1;
    for (const auto& expected : docks) {
        auto* dock = child<QDockWidget>(expected.name);
        ASSERT_NE(dock, nullptr) << expected.name;
        EXPECT_EQ(dock->windowTitle(), expected.title);
        EXPECT_EQ(dock->widget()->objectName(), expected.contents);
        EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea) << expected.name;
        EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea) << expected.name;
        EXPECT_EQ(dock->features(), expected.features) << expected.name;
        EXPECT_EQ(dock->font().family(), "Arial") << expected.name;
        EXPECT_GT(dock->geometry().top(), previousTop) << expected.name << " is out of order";
        previousTop = dock->geometry().top();
    }
    auto* control = child<QDockWidget>("dockWidgetControlPanel");
    EXPECT_EQ(control->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    // The minimum and maximum heights are both 120, so the laid-out height can only be 120.
    EXPECT_EQ(control->height(), 120); // the fixed maximum height wins
    auto* syntax = child<QDockWidget>("dockWidgetSyntaxInfo");
    EXPECT_EQ(syntax->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(syntax->layoutDirection(), Qt::LeftToRight);
}

TEST_F(MainWindowTest, ControlsHaveTheirTextsFontsAndPolicies)
{
    const struct {
        const char* name;
        const char* text;
        int minimumHeight;
    } buttons[] = {
        { "pushButtonPrevFrame", "<", 0 },
        { "pushButtonNextFrame", ">", 0 },
        { "radioButtonPrediction", "Prediction", 20 },
        { "radioButtonTransform", "Transform", 20 },
        { "radioButtonStats", "Stats", 0 },
    };
    for (const auto& expected : buttons) {
        auto* button = child<QAbstractButton>(expected.name);
        ASSERT_NE(button, nullptr) << expected.name;
        EXPECT_EQ(button->text(), expected.text);
        EXPECT_EQ(button->font().family(), "Arial") << expected.name;
        EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum) << expected.name;
        EXPECT_EQ(button->minimumHeight(), expected.minimumHeight) << expected.name;
    }

    auto* lcd = child<QLCDNumber>("lcdNumberFrameNumber");
    // A digit count of 1 is the form's value before any picture number has been shown.
    EXPECT_EQ(lcd->digitCount(), 1);
    EXPECT_EQ(lcd->segmentStyle(), QLCDNumber::Filled);

    auto* path = child<QLabel>("labelFilePath");
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_EQ(path->font().family(), "Arial");
    EXPECT_EQ(path->textFormat(), Qt::AutoText);
    EXPECT_EQ(path->textInteractionFlags(),
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);

    auto* view = child<MainPaintWidget>("mainPaintWidget");
    EXPECT_EQ(view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The view keeps the form's own font family string, compared exactly, unlike the Arial used
    // everywhere else.
    EXPECT_EQ(view->font().family(), QString::fromUtf8("굴림"));

    // File comes first with "Open Bitstream" first; View, Go and Help follow.
    const auto menus = window->menuBar()->actions();
    // Exactly four top-level menus, so indexes 1 to 3 below are valid.
    ASSERT_EQ(menus.size(), 4);
    QMenu* file = menus.first()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "File");
    ASSERT_FALSE(file->actions().isEmpty());
    EXPECT_EQ(file->actions().first()->text(), "Open Bitstream");
    EXPECT_EQ(menus[1]->text(), "View");
    EXPECT_EQ(menus[2]->text(), "Go");
    EXPECT_EQ(menus[3]->text(), "Help");
}

// The global pointers must point at the window's own children. Each table starts with no rows and
// a preset pool: 30 for the syntax tables, 11 for the selection table.
TEST_F(MainWindowTest, ReferencesPointIntoTheWindowWithEmptyPools)
{
    const struct {
        TableWidget* reference;
        const char* name;
        int pool;
    } tables[] = {
        { vpsTable, "VPStableWidget", 30 },
        { spsTable, "SPStableWidget", 30 },
        { ppsTable, "PPStableWidget", 30 },
        { sliceTable, "SLICEtableWidget", 30 },
        { cuTable, "CUtableWidget", 30 },
        { puTable, "PUtableWidget", 30 },
        { tuTable, "TUtableWidget", 30 },
        { selectionTable, "selectionInfoTableWidget", 11 },
    };
    EXPECT_EQ(paintWidget, child<MainPaintWidget>("mainPaintWidget"));
    ASSERT_NE(paintWidget, nullptr);
    for (const auto& table : tables) {
        ASSERT_NE(table.reference, nullptr) << table.name;
        EXPECT_EQ(table.reference, child<TableWidget>(table.name));
        EXPECT_EQ(table.reference->poolSize(), table.pool) << table.name;
        EXPECT_EQ(table.reference->rowCount(), 0) << table.name;
    }

    // Once the window is destroyed, the references are expected to read as null rather than
    // dangle.
    window.reset();
    EXPECT_EQ(paintWidget, nullptr);
    EXPECT_EQ(selectionTable, nullptr);
}

TEST_F(MainWindowTest, StepButtonsDoNothingBeforeAFileIsOpen)
{
    child<QPushButton>("pushButtonNextFrame")->click();
    child<QPushButton>("pushButtonPrevFrame")->click();
    // No stream is open, yet the assert requires waitForNavigation to report success, and the
    // counter must stay at 0.
    ASSERT_TRUE(waitForNavigation(*window));
    EXPECT_EQ(child<QLCDNumber>("lcdNumberFrameNumber")->intValue(), 0);
    EXPECT_EQ(child<QLCDNumber>("lcdNumberFrameNumber")->digitCount(), 1);
    EXPECT_EQ(vpsTable->rowCount(), 0);
    EXPECT_TRUE(child<QLabel>("labelFilePath")->text().isEmpty());
}

TEST_F(MainWindowTest, OpeningShowsThePathAsChosen)
{
    const QString path = QStringLiteral("/tmp/some dir/stream 1.bin");
    // The label shows the string exactly as passed, spaces included.
    window->openBitstream(path);
    EXPECT_EQ(child<QLabel>("labelFilePath")->text(), path);
}

// While the answered dialog stays open, closes and reports any other modal
// window; still open after a while, the dialog refused the answer.
void watchAfterAnswer(QPointer<QFileDialog> answered, QString* unexpected, int ticksLeft = 20)
{
    // Polls every 10 ms, up to 20 more times, roughly 210 ms in all. The QPointer turns null if
    // the dialog is deleted, which counts as the answer being taken.
    QTimer::singleShot(10, [answered, unexpected, ticksLeft] {
        if (!answered || !answered->isVisible())
            return; // the answer was taken
        QWidget* modal = QApplication::activeModalWidget();
        // Any other modal window, such as a message box raised by the dialog, is recorded as
        // "class: title" and then rejected or closed. The answered dialog can then continue, and
        // the test fails instead of hanging.
        if (modal && modal != answered.data()) {
            *unexpected
                += modal->metaObject()->className() + QStringLiteral(": ") + modal->windowTitle() + " ";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        // When the ticks run out with the dialog still visible, it is rejected so that the blocked
        // trigger() call can return.
        if (ticksLeft > 0) {
            watchAfterAnswer(answered, unexpected, ticksLeft - 1);
        } else {
            *unexpected += QStringLiteral("the open dialog refused the answer ");
            answered->reject();
        }
    });
}

// Answers the open dialog that the File menu action is about to run; any
// other modal window (a "file not found" box of the dialog itself) is closed
// and reported through unexpected, so that the test fails instead of waiting
// for ever. Dialogs are Qt's own: a native one would never be seen here.
void answerOpenDialog(std::function<void(QFileDialog&)> answer, QString* unexpected, int attemptsLeft = 3000)
{
    // Set before the dialog exists, so the QFileDialog is a Qt widget that activeModalWidget() can
    // return; a native dialog would be invisible to the poll.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Polls every 10 ms for up to 3000 attempts, about 30 s, until the open dialog becomes the
    // active modal widget.
    QTimer::singleShot(10, [answer, unexpected, attemptsLeft] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The watcher starts before the answer runs, so a message box raised by accept() is
            // already covered.
            watchAfterAnswer(dialog, unexpected);
            answer(*dialog);
        } else if (attemptsLeft > 0) {
            answerOpenDialog(answer, unexpected, attemptsLeft - 1);
        } else {
            *unexpected += QStringLiteral("no open dialog within 30 s ");
        }
    });
}

TEST_F(MainWindowTest, OpenActionAsksForABitstreamAndShowsTheChosenPath)
{
    // An empty file is enough: the dialog only needs an existing path to accept.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("clip.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The File menu's first action, which the controls test expects to be "Open Bitstream".
    QAction* open = window->menuBar()->actions().first()->menu()->actions().first();
    auto* label = child<QLabel>("labelFilePath");

    QString caption;
    QStringList filters;
    QString unexpected;
    // Must be scheduled before trigger(), since trigger() does not return until the dialog closes;
    // the timer fires inside the dialog's event loop.
    answerOpenDialog(
        [&](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            filters = dialog.nameFilters();
            dialog.reject();
        },
        &unexpected);
    // First round: the lambda only records the caption and filters, then cancels.
    open->trigger();
    EXPECT_EQ(caption, "Open Bitstream");
    EXPECT_EQ(filters,
        QStringList({ "HEVC streams (*.bin *.hevc *.h265 *.265 *.bit)",
            "Containers (*.mp4 *.mov *.mkv *.ts *.m2ts)", "All files (*)" }));
    EXPECT_TRUE(label->text().isEmpty()) << "a cancelled dialog changes nothing";

    answerOpenDialog(
        [&](QFileDialog& dialog) {
            // The whole path typed: nothing depends on the folder the dialog shows.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A failed ASSERT here returns from the lambda only. The dialog then stays open until
            // watchAfterAnswer gives up and rejects it.
            ASSERT_NE(name, nullptr);
            name->setText(path);
            // The cast reaches QDialog's public accept(). The call is virtual, so QFileDialog's
            // own accept still runs and checks the typed name.
            static_cast<QDialog&>(dialog).accept();
        },
        &unexpected);
    open->trigger();
    // A successful accept must show exactly the chosen path.
    EXPECT_EQ(label->text(), path);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.toStdString();
}

TEST_F(MainWindowTest, RadioButtonsSwitchTheViewMode)
{
    auto* prediction = child<QRadioButton>("radioButtonPrediction");
    auto* transform = child<QRadioButton>("radioButtonTransform");
    EXPECT_TRUE(prediction->isChecked());
    EXPECT_EQ(paintWidget->displayMode(), 0);

    // The mode is forced to 7 first. Clicking the already-checked Prediction button must still set
    // it back to 0, so the mode follows each click, not only a change of the checked state.
    paintWidget->setDisplayMode(7);
    prediction->click();
    EXPECT_EQ(paintWidget->displayMode(), 0);
    transform->click();
    EXPECT_TRUE(transform->isChecked());
    EXPECT_FALSE(prediction->isChecked());
    EXPECT_EQ(paintWidget->displayMode(), 1);
    prediction->click();
    EXPECT_EQ(paintWidget->displayMode(), 0);
}

// The dialog is a parentless top-level window that is created once and then reused. It is hidden,
// not deleted, when another mode is chosen or the window closes, and it only disappears when the
// window is destroyed.
TEST_F(MainWindowTest, StatsDialogIsCreatedOnceHiddenAndShownAgain)
{
    window->show();
    EXPECT_TRUE(statsDialogs().isEmpty());

    auto* stats = child<QRadioButton>("radioButtonStats");
    stats->click();
    ASSERT_EQ(statsDialogs().size(), 1);
    StatsDialog* dialog = statsDialogs().first();
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->objectName(), "StatsDialog");
    EXPECT_NE(dialog->statistics(), nullptr);
    EXPECT_TRUE(dialog->isVisible());

    // A second click on Stats while the dialog is open leaves it visible.
    stats->click(); // closes and re-shows the same dialog
    EXPECT_TRUE(dialog->isVisible());

    // Choosing Stats leaves the display mode where it was: 0 from the initial Prediction mode.
    const int mode = paintWidget->displayMode();
    child<QRadioButton>("radioButtonPrediction")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(paintWidget->displayMode(), 0);
    EXPECT_EQ(mode, 0);

    stats->click();
    ASSERT_EQ(statsDialogs().size(), 1);
    EXPECT_EQ(statsDialogs().first(), dialog);
    EXPECT_TRUE(dialog->isVisible());

    child<QRadioButton>("radioButtonTransform")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(paintWidget->displayMode(), 1);

    stats->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(window->close());
    // close() hides the dialog, but it still exists until the window itself is destroyed below.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(statsDialogs().size(), 1);

    window.reset();
    EXPECT_TRUE(statsDialogs().isEmpty());
}

// Forty resizes alternate the width between 1118 and 1119. The syntax dock must keep its first
// laid-out width, and the view must keep more than half the window, over 559 px.
TEST_F(MainWindowTest, RepeatedLayoutPassesKeepTheDocksFromGrowing)
{
    window->show();
    QApplication::processEvents();
    auto* syntax = child<QDockWidget>("dockWidgetSyntaxInfo");
    const int dockWidth = syntax->width();
    for (int pass = 0; pass < 40; ++pass) {
        window->resize(1118 + pass % 2, 770);
        QApplication::processEvents();
    }
    EXPECT_EQ(syntax->width(), dockWidth);
    EXPECT_GT(paintWidget->width(), 1118 / 2);
}

// With no stream open, the centre and both opposite corners of the grabbed view must all be black.
TEST_F(MainWindowTest, ViewPaintsBlack)
{
    window->show();
    QApplication::processEvents();
    const QImage picture = paintWidget->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    ASSERT_GT(picture.width(), 10);
    for (const QPoint& point : { QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2),
             QPoint(picture.width() - 1, picture.height() - 1) })
        EXPECT_EQ(picture.pixelColor(point), QColor(Qt::black)) << point.x() << "," << point.y();
}

// Fills the VPS, SPS and PPS tables from hand-built records without decoding a stream.
TEST_F(MainWindowTest, ParameterSetTablesShowTheRecordsInUse)
{
    SyntaxRecord vpsRecord;
    vpsRecord.append("vps_video_parameter_set_id", 0);
    vpsRecord.appendMarker("_profile_tier_level()");
    TComSPS sps;
    sps.record.append("sps_seq_parameter_set_id", 3);
    TComPPS pps;
    // -4 is stored as the uint32_t 4294967292 but must be shown as "-4".
    pps.record.append("init_qp_minus26", static_cast<uint32_t>(-4));

    fillVpsTable(vpsRecord);
    fillSpsTable(sps);
    fillPpsTable(pps);

    // The row count equals the pool size of 30, not the two records added; a marker row shows its
    // name with an empty value.
    ASSERT_EQ(vpsTable->rowCount(), 30);
    EXPECT_EQ(vpsTable->item(0, 0)->text(), "vps_video_parameter_set_id");
    EXPECT_EQ(vpsTable->item(0, 1)->text(), "0");
    EXPECT_EQ(vpsTable->item(1, 0)->text(), "_profile_tier_level()");
    EXPECT_EQ(vpsTable->item(1, 1)->text(), "");
    EXPECT_EQ(spsTable->item(0, 1)->text(), "3");
    EXPECT_EQ(ppsTable->item(0, 0)->text(), "init_qp_minus26");
    EXPECT_EQ(ppsTable->item(0, 1)->text(), "-4");
    // The slice table is not filled by these calls and stays empty.
    EXPECT_EQ(sliceTable->rowCount(), 0);

    window.reset();
    // With the window gone, the reference is null. The call must return without touching anything,
    // and the test passes by not crashing.
    fillVpsTable(vpsRecord); // no table any more: nothing to fill, nothing touched
}
