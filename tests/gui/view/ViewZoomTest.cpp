// Zoom commands of the picture view: fit for several view sizes, fit kept on
// resize until the user zooms, steps about the centre, Ctrl+wheel about the
// pointer, and scroll bars exactly when the picture overflows the view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <string>

#include "BitstreamNavigator.h"
#include "common/TComPic.h"
#include "view/MainPaintWidget.h"
#include "view/ViewZoom.h"

namespace {

// ra_main's first picture: 416 x 240 samples.
class ViewZoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(navigator.open(std::string(ZENTRAVE_STREAMS) + "/ra_main.bin"));
        ASSERT_NE(navigator.current(), nullptr);
        view.setPicture(navigator.current());
        view.show();
    }

    void resizeView(int w, int h)
    {
        view.resize(w, h);
        QApplication::sendPostedEvents();
    }

    void ctrlWheel(QPointF pos, int delta)
    {
        QWheelEvent event(pos, view.mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    BitstreamNavigator navigator;
    MainPaintWidget view;
    ViewZoom zoom { &view };
};

TEST_F(ViewZoomTest, FitShowsTheWholePictureCentred)
{
    const struct {
        int w, h;
        double scale, offsetX, offsetY;
    } cases[] = {
        { 832, 480, 2.0, 0, 0 }, // twice the picture
        { 208, 240, 0.5, 0, 60 }, // width limits: bands above and below
        { 1000, 120, 0.5, 396, 0 }, // height limits: bands left and right
        { 416, 240, 1.0, 0, 0 }, // exactly the picture
        { 1040, 600, 2.5, 0, 0 },
    };
    for (const auto& c : cases) {
        resizeView(c.w, c.h);
        zoom.zoomToFit();
        EXPECT_DOUBLE_EQ(view.scale(), c.scale) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(view.offsetX(), c.offsetX) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(view.offsetY(), c.offsetY) << c.w << "x" << c.h;
        EXPECT_FALSE(zoom.horizontalBar()->isVisible());
        EXPECT_FALSE(zoom.verticalBar()->isVisible());
    }
}

TEST_F(ViewZoomTest, FitFollowsResizesUntilTheUserZooms)
{
    resizeView(416, 240);
    zoom.zoomToFit();
    resizeView(832, 480);
    EXPECT_TRUE(zoom.fitMode());
    EXPECT_DOUBLE_EQ(view.scale(), 2.0);

    zoom.zoomIn();
    EXPECT_FALSE(zoom.fitMode());
    EXPECT_DOUBLE_EQ(view.scale(), 2.5);
    resizeView(416, 240);
    EXPECT_DOUBLE_EQ(view.scale(), 2.5);
}

TEST_F(ViewZoomTest, StepsKeepTheCentreAndActualSizeIsOne)
{
    resizeView(400, 300);
    zoom.zoomActualSize();
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    // The picture point at the view's centre stays there.
    const double centreX = (200 - view.offsetX()) / view.scale();
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(view.scale(), 1.25);
    EXPECT_NEAR((200 - view.offsetX()) / view.scale(), centreX, 1e-9);
    zoom.zoomOut();
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(view.scale(), 0.8);
    zoom.zoomActualSize();
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    EXPECT_NEAR((200 - view.offsetX()) / view.scale(), centreX, 1e-9);
}

TEST_F(ViewZoomTest, CtrlWheelZoomsByStepsAboutThePointer)
{
    resizeView(400, 300);
    zoom.zoomActualSize();
    const QPointF pointer(100, 50);
    const double sampleX = (pointer.x() - view.offsetX()) / view.scale();
    ctrlWheel(pointer, 120);
    EXPECT_DOUBLE_EQ(view.scale(), 1.25);
    ctrlWheel(pointer, -240);
    EXPECT_DOUBLE_EQ(view.scale(), 0.8);
    EXPECT_NEAR((pointer.x() - view.offsetX()) / view.scale(), sampleX, 1e-9);
}

TEST_F(ViewZoomTest, ScrollBarsAppearWhenThePictureOverflowsAndPan)
{
    resizeView(300, 300); // 416 x 240 at 100%: wider only
    zoom.zoomActualSize();
    EXPECT_TRUE(zoom.horizontalBar()->isVisible());
    EXPECT_FALSE(zoom.verticalBar()->isVisible());
    EXPECT_EQ(zoom.horizontalBar()->maximum() - zoom.horizontalBar()->minimum(), 416 - 300);

    zoom.zoomIn();
    zoom.zoomIn(); // 1.5625: 650 x 375
    EXPECT_TRUE(zoom.horizontalBar()->isVisible());
    EXPECT_TRUE(zoom.verticalBar()->isVisible());

    QScrollBar* bar = zoom.horizontalBar();
    bar->setValue(bar->minimum());
    EXPECT_DOUBLE_EQ(view.offsetX(), -bar->minimum());
    bar->setValue(bar->maximum());
    EXPECT_DOUBLE_EQ(view.offsetX(), -bar->maximum());
    // The right edge of the picture meets the right edge of the view.
    EXPECT_NEAR(view.offsetX() + 416 * view.scale(), 300, 1.0);

    zoom.zoomToFit();
    EXPECT_FALSE(zoom.horizontalBar()->isVisible());
    EXPECT_FALSE(zoom.verticalBar()->isVisible());
}

} // namespace
