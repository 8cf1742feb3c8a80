#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "navigation/DecodeAhead.h"
#include "support/Corpus.h"
#include "support/PictureMd5.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QString corpusPath(const char* name)
{
    return QString::fromStdString(std::string(ZENTRAVE_STREAMS) + "/" + name);
}

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip); }
    void TearDown() override { window.reset(); }

    QLCDNumber* lcd() const { return window->findChild<QLCDNumber*>(QStringLiteral("lcdNumberFrameNumber")); }
    // Steps and opens run on the worker: each waits for the window to show
    // the result.
    void clickNext()
    {
        window->findChild<QPushButton*>(QStringLiteral("pushButtonNextFrame"))->click();
        settle();
    }
    void clickPrev()
    {
        window->findChild<QPushButton*>(QStringLiteral("pushButtonPrevFrame"))->click();
        settle();
    }
    void open(const QString& path)
    {
        window->openBitstream(path);
        settle();
    }
    void settle()
    {
        QSignalSpy idle(window.get(), &Zentrave::navigationIdle);
        while (window->isBusy())
            ASSERT_TRUE(idle.wait(20000)) << "no result within 20 s";
    }

    // The LCD, the view and the navigation agree on the picture shown (one
    // shown from the cache is decoded on request).
    void expectShowing(int poc)
    {
        window->requestDecodedPicture();
        settle();
        EXPECT_EQ(window->frameIndex(), poc);
        EXPECT_EQ(lcd()->intValue(), poc);
        ASSERT_NE(paintWidget->picture(), nullptr);
        EXPECT_EQ(paintWidget->picture()->poc(), poc);
    }

    std::unique_ptr<Zentrave> window;
};

// POCs 0-4 in each of four IDR periods: Next, Previous and the picture
// table reach all twenty pictures in output order, the LCD showing the POC
// and the view the picture of that place (reference MD5s from another
// decoder), with and without the cache.
TEST_F(NavigationTest, EveryPictureOfRepeatedPocRunsIsReachable)
{
    const std::vector<std::string> md5s
        = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/idr_periodic.md5");
    ASSERT_EQ(md5s.size(), 20u);
    for (size_t budget : { size_t(256) << 20, size_t(0) }) {
        window->setCacheBudget(budget);
        open(corpusPath("idr_periodic.bin"));
        ASSERT_EQ(window->pictureOrder().size(), 20);
        auto expectAt = [&](int index, const char* how) {
            window->requestDecodedPicture();
            settle();
            EXPECT_EQ(window->shownIndex(), index) << how;
            EXPECT_EQ(window->frameIndex(), index % 5) << how << " " << index;
            EXPECT_EQ(lcd()->intValue(), index % 5) << how << " " << index;
            ASSERT_NE(paintWidget->picture(), nullptr) << how << " " << index;
            EXPECT_EQ(pictureMd5(*paintWidget->picture()), md5s[size_t(index)]) << how << " " << index;
        };
        expectAt(0, "open");
        for (int i = 1; i < 20; i++) {
            clickNext();
            expectAt(i, "next");
        }
        clickNext();
        expectAt(19, "next past the end");
        for (int i = 18; i >= 0; i--) {
            clickPrev();
            expectAt(i, "previous");
        }
        for (int decode : { 19, 5, 12, 0, 9, 10, 3 }) {
            ASSERT_TRUE(window->goToDecodeIndex(decode));
            settle();
            ASSERT_NE(window->shownEntry(), nullptr);
            EXPECT_EQ(window->shownEntry()->decodeIndex, decode);
            expectAt(window->pictureOrder().indexOfDecode(decode), "table");
        }
    }
}

// The value of a row of a name/value table, empty when it has none.
QString tableValue(const TableWidget* table, const char* name)
{
    for (int row = 0; row < table->rowCount(); row++)
        if (table->item(row, 0) && table->item(row, 0)->text() == QLatin1String(name))
            return table->item(row, 1) ? table->item(row, 1)->text() : QString();
    return QString();
}

// Every row of the tables a click fills.
QStringList selectionTablesText()
{
    QStringList rows;
    for (const TableWidget* table : { selectionTable, sliceTable, cuTable, puTable, tuTable })
        for (int row = 0; row < table->rowCount(); row++) {
            QString text;
            for (int column = 0; column < table->columnCount(); column++)
                text += (table->item(row, column) ? table->item(row, column)->text() : QString()) + "|";
            rows << text;
        }
    return rows;
}

// A click selects a place; a step keeps the place and shows the new
// picture's values there (POC 0 is an I picture, POC 1 a P picture), with
// the cache on or off.
TEST_F(NavigationTest, SelectionTablesFollowTheStepToTheNextPicture)
{
    for (size_t budget : { size_t(256) << 20, size_t(0) }) {
        window->setCacheBudget(budget);
        open(corpusPath("idr_periodic.bin"));
        if (budget) {
            QSignalSpy progressed(window.get(), &Zentrave::decodeAheadProgressed);
            while (!window->decodeAhead()->idle())
                ASSERT_TRUE(progressed.wait(20000));
        }
        const QPointF at(paintWidget->offsetX() + 150.5 * paintWidget->scale(),
            paintWidget->offsetY() + 70.5 * paintWidget->scale());
        auto clickAt = [&] {
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(paintWidget, &move);
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(paintWidget, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(paintWidget, &release);
            settle();
            // The pointer leaves the view: only the selection asks for a picture.
            QMouseEvent away(QEvent::MouseMove, QPointF(-5, -5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(paintWidget, &away);
            settle();
        };
        clickAt();
        EXPECT_EQ(tableValue(sliceTable, "slice_type"), "2") << budget;
        const QString ctb = tableValue(selectionTable, "CTB addr");
        ASSERT_FALSE(ctb.isEmpty());

        // From the cache too, the step itself fetches what the tables need.
        clickNext();
        ASSERT_EQ(window->frameIndex(), 1);
        ASSERT_NE(paintWidget->picture(), nullptr) << budget;
        EXPECT_EQ(tableValue(sliceTable, "slice_type"), "1") << budget;
        EXPECT_EQ(tableValue(selectionTable, "CTB addr"), ctb) << budget;
        EXPECT_EQ(tableValue(selectionTable, "Picture size"), "416x240") << budget;
        EXPECT_FALSE(tableValue(selectionTable, "CU size").isEmpty()) << budget;
        // The same as a click at that place on this picture.
        const QStringList stepped = selectionTablesText();
        clickAt();
        EXPECT_EQ(selectionTablesText(), stepped) << budget;
    }
}

TEST_F(NavigationTest, OpenShowsPictureZeroAndParameterSetTables)
{
    open(corpusPath("ra_main.bin"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("labelFilePath"))->text(), corpusPath("ra_main.bin"));
    expectShowing(0);
    EXPECT_EQ(lcd()->digitCount(), 1);
    ASSERT_GT(vpsTable->rowCount(), 0);
    EXPECT_EQ(vpsTable->item(0, 0)->text(), QStringLiteral("vps_video_parameter_set_id"));
    ASSERT_GT(spsTable->rowCount(), 0);
    EXPECT_EQ(spsTable->item(0, 0)->text(), QStringLiteral("sps_video_parameter_set_id"));
    ASSERT_GT(ppsTable->rowCount(), 0);
    EXPECT_EQ(ppsTable->item(0, 0)->text(), QStringLiteral("pps_pic_parameter_set_id"));
    // The slice and selection tables are left to a click on the picture.
    EXPECT_EQ(sliceTable->rowCount(), 0);
}

TEST_F(NavigationTest, NextToTheEndAndBackWithTwoDigitNumbers)
{
    open(corpusPath("open_gop.bin"));
    for (int poc = 1; poc <= 23; poc++) {
        clickNext();
        expectShowing(poc);
    }
    EXPECT_EQ(lcd()->digitCount(), 2);
    clickNext(); // at the end: nothing changes
    expectShowing(23);
    for (int poc = 22; poc >= 0; poc--) {
        clickPrev();
        expectShowing(poc);
    }
    EXPECT_EQ(lcd()->digitCount(), 1);
    clickPrev(); // at 0: nothing changes
    expectShowing(0);
}

TEST_F(NavigationTest, ViewLetsGoOfDestroyedPictures)
{
    open(corpusPath("idr_periodic.bin"));
    for (int i = 0; i < 4; i++)
        clickNext();
    expectShowing(4);
    // There is no POC 5 in the first period: the search runs into the next
    // IDR picture, which destroys every picture, the one on display included.
    window->goToFrame(5);
    settle();
    EXPECT_EQ(window->frameIndex(), 4);
    EXPECT_EQ(paintWidget->picture(), nullptr);
    clickPrev();
    expectShowing(3);
}

TEST_F(NavigationTest, SecondFileAndUnreadableFile)
{
    open(corpusPath("idr_periodic.bin"));
    clickNext();
    clickNext();
    open(corpusPath("ra_main.bin"));
    expectShowing(0);
    clickNext();
    expectShowing(1);

    // The window stays usable: nothing is open afterwards and steps do nothing.
    open(QStringLiteral("/nonexistent/stream.bin"));
    EXPECT_FALSE(window->navigator().isOpen());
    EXPECT_EQ(paintWidget->picture(), nullptr);
    clickNext();
    clickPrev();
    EXPECT_EQ(window->frameIndex(), -1);
}

} // namespace
