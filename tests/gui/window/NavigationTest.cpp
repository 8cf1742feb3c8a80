#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>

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
    void clickNext() { window->findChild<QPushButton*>(QStringLiteral("pushButtonNextFrame"))->click(); }
    void clickPrev() { window->findChild<QPushButton*>(QStringLiteral("pushButtonPrevFrame"))->click(); }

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
    window->openBitstream(corpusPath("ra_main.bin"));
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
    window->openBitstream(corpusPath("open_gop.bin"));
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
    window->openBitstream(corpusPath("idr_periodic.bin"));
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
    window->openBitstream(corpusPath("idr_periodic.bin"));
    clickNext();
    clickNext();
    window->openBitstream(corpusPath("ra_main.bin"));
    expectShowing(0);
    clickNext();
    expectShowing(1);

    // The window stays usable: nothing is open afterwards and steps do nothing.
    window->openBitstream(QStringLiteral("/nonexistent/stream.bin"));
    EXPECT_FALSE(window->navigator().isOpen());
    EXPECT_EQ(paintWidget->picture(), nullptr);
    clickNext();
    clickPrev();
    EXPECT_EQ(window->frameIndex(), -1);
}

} // namespace
