#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QLCDNumber>
#include <QLabel>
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

    // The LCD, the view and the navigation agree on the picture shown.
    void expectShowing(int poc)
    {
        EXPECT_EQ(window->frameIndex(), poc);
        EXPECT_EQ(lcd()->intValue(), poc);
        ASSERT_NE(paintWidget->picture(), nullptr);
        EXPECT_EQ(paintWidget->picture()->poc(), poc);
    }

    std::unique_ptr<Zentrave> window;
};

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
    // There is no POC 5: the search runs through the next IDR pictures, which
    // destroy every picture, the one on display included.
    clickNext();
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
