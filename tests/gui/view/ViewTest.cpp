/*
 * Drives a MainPaintWidget with synthetic wheel and mouse events and checks its scale, offsets,
 * pointer sample position and grabbed pixels. The zoom and pan tests need no picture. The render
 * tests open corpus streams through BitstreamNavigator, hand the current picture to the widget,
 * and compare grabbed pixels with converted samples, grid lines, selection outlines and labels
 * that appear only once a unit is wide enough on screen. Local helpers build the events, probe for
 * points away from overlay lines and pick overlay rectangles that the plain picture does not
 * already paint in a label's colour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <string>

#include "BitstreamNavigator.h"
#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "view/MainPaintWidget.h"
#include "view/collect/PictureToRgb.h"

namespace {

// Path of a corpus stream inside the ZENTRAVE_STREAMS folder.
std::string stream(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

// Sends a vertical wheel event of delta eighths of a degree at pos, in widget coordinates, with no
// buttons and no modifiers; 120 is one notch.
void wheel(MainPaintWidget& w, QPointF pos, int delta)
{
    QWheelEvent ev(pos, w.mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &ev);
}

// On a release no button is held any more; for presses and moves the given button is reported as
// held, matching what Qt delivers for a real drag.
void mouse(MainPaintWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent ev(type, pos, button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}

// Distance of point p from every overlay line is more than 3 samples.
bool clearOfLines(const OverlayLayers& layers, int px, int py)
{
    // Only these six line layers are checked; a point near a line in any one of them counts as not
    // clear.
    for (const auto* layer : { &layers.ctuGridLines, &layers.cuSplitLines, &layers.puLines, &layers.intraTuLines,
             &layers.tuSplitLines, &layers.tuInferredLines }) {
        for (const OverlayLine& l : *layer) {
            // Each line's bounding box is grown by 3 on every side, and a point inside it is
            // rejected. For example, a vertical line at x = 64 from y = 0 to 63 rejects x 61 to 67
            // for y −3 to 66.
            const int x0 = std::min(l.x1, l.x2) - 3, x1 = std::max(l.x1, l.x2) + 3;
            const int y0 = std::min(l.y1, l.y2) - 3, y1 = std::max(l.y1, l.y2) + 3;
            if (px >= x0 && px <= x1 && py >= y0 && py <= y1)
                return false;
        }
    }
    return true;
}

} // namespace

// Ten notches end a hair below 4.0 rather than at or above it. From there the steps grow: one
// notch gives 4.3 and the next 5.5. The offset is moved with each step, so the sample under the
// pointer keeps its place.
TEST(MainPaintWidgetZoom, WheelStepsAroundThePointer)
{
    MainPaintWidget w;
    w.resize(400, 300);
    const QPointF pointer(123, 77);
    // Picture x under the pointer before any zoom: widget x minus the offset, divided by the
    // scale.
    const double sampleX = (pointer.x() - w.offsetX()) / w.scale();
    for (int i = 0; i < 10; ++i)
        wheel(w, pointer, 120);
    EXPECT_LT(w.scale(), 4.0);
    EXPECT_NEAR(w.scale(), 4.0, 1e-9);
    wheel(w, pointer, 120);
    EXPECT_NEAR(w.scale(), 4.3, 1e-9);
    wheel(w, pointer, 120);
    EXPECT_NEAR(w.scale(), 5.5, 1e-9);
    // The sample under the pointer stays there.
    EXPECT_NEAR((pointer.x() - w.offsetX()) / w.scale(), sampleX, 1e-9);

    // A fresh widget zoomed out: three notches reach 0.1, and that is as far as it goes.
    MainPaintWidget out;
    for (int i = 0; i < 3; ++i)
        wheel(out, pointer, -120);
    EXPECT_NEAR(out.scale(), 0.1, 1e-9);
    const double offsetBefore = out.offsetX();
    wheel(out, pointer, -120); // would reach -0.2
    EXPECT_NEAR(out.scale(), 0.1, 1e-9);
    // Exact equality: a refused step must not move the offset either.
    EXPECT_EQ(out.offsetX(), offsetBefore);
}

// A left-button drag of (50, 30) pans by exactly that much. Pointer positions are then truncated
// toward zero. At 49.5 the position relative to the offset is −0.5, which gives 0 where flooring
// would give −1; 48 gives −2; 52.9 gives 2.
TEST(MainPaintWidgetZoom, PanAndPointerPositionsTruncateTowardZero)
{
    MainPaintWidget w;
    w.resize(400, 300);
    mouse(w, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    mouse(w, QEvent::MouseMove, QPointF(60, 40), Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, QPointF(60, 40), Qt::LeftButton);
    EXPECT_EQ(w.offsetX(), 50);
    EXPECT_EQ(w.offsetY(), 30);
    struct Case {
        QPointF pos;
        int x, y;
    } cases[] = {
        { { 49.5, 29.5 }, 0, 0 }, // less than a sample outside: 0
        { { 48, 27 }, -2, -3 },
        { { 52.9, 31.2 }, 2, 1 },
    };
    for (const Case& c : cases) {
        mouse(w, QEvent::MouseMove, c.pos);
        EXPECT_EQ(w.mouseX(), c.x);
        EXPECT_EQ(w.mouseY(), c.y);
        // The selection's pixel text shows the same truncated coordinates, in brackets.
        EXPECT_EQ(w.selection().pixelText, "[" + std::to_string(c.x) + ", " + std::to_string(c.y) + "]");
    }
}

// A widget with no picture paints black. With intra_main's current picture, both display modes
// must show, at points away from overlay lines, exactly the colour that convertSampleToRgb makes
// from the reconstruction's samples. The two columns of the first vertical grid line must be
// black. A click then selects and outlines a CU. Clearing the picture brings back plain black.
TEST(MainPaintWidgetRender, PictureGridAndHighlightInBothModes)
{
    MainPaintWidget w;
    const QImage blank = w.grab().toImage();
    EXPECT_EQ(blank.pixelColor(5, 5), QColor(Qt::black));

    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(stream("intra_main.bin")));
    const TComPic* pic = nav.current();
    ASSERT_NE(pic, nullptr);
    // Forty pixels of margin beyond the picture's size.
    w.resize(int(pic->picWidth()) + 40, int(pic->picHeight()) + 40);
    w.setPicture(pic);
    const TComPicYuv& yuv = *pic->reconstruction();
    // N, the SPS's maxCUWidth; the first vertical grid line is expected at x = N.
    const int n = int(pic->sps().maxCUWidth);

    for (int mode : { MainPaintWidget::PredictionMode, MainPaintWidget::TransformMode }) {
        w.setDisplayMode(mode);
        const QImage shot = w.grab().toImage();
        // Samples clear of every line show their converted colour.
        int checked = 0;
        // Sparse probe points, 41 apart across and 37 down, starting at 5. The scan stops after 20
        // usable points, and more than five must turn out clear of lines.
        for (int y = 5; y < int(pic->picHeight()) - 3 && checked < 20; y += 37) {
            for (int x = 5; x < int(pic->picWidth()) - 3 && checked < 20; x += 41) {
                if (!clearOfLines(w.layers(), x, y))
                    continue;
                // Chroma is read at half the luma row and column, a 4:2:0 layout; each plane is
                // indexed through its own stride.
                const Rgb8 c = convertSampleToRgb(yuv.origin(0)[y * yuv.stride(0) + x],
                    yuv.origin(1)[(y / 2) * yuv.stride(1) + x / 2], yuv.origin(2)[(y / 2) * yuv.stride(2) + x / 2], 0);
                EXPECT_EQ(shot.pixelColor(x, y), QColor(c.r, c.g, c.b)) << x << "," << y << " mode " << mode;
                ++checked;
            }
        }
        EXPECT_GT(checked, 5);
        // The CTU grid line at x = N, two pixels wide, black.
        EXPECT_EQ(shot.pixelColor(n, n / 2 + 3), QColor(Qt::black)) << mode;
        // The probe row y = N/2 + 3 lies between the horizontal grid lines at 0 and N.
        EXPECT_EQ(shot.pixelColor(n - 1, n / 2 + 3), QColor(Qt::black)) << mode;
    }

    // Clicking selects the coding unit under the pointer and outlines it in red.
    w.setDisplayMode(MainPaintWidget::PredictionMode);
    mouse(w, QEvent::MouseMove, QPointF(100, 100));
    mouse(w, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, QPointF(100, 100), Qt::LeftButton);
    // The selected CU's rectangle must span x = 100: its left edge at or before it, its right edge
    // after it.
    const SelectionRect cu = w.collector().selCuRect();
    ASSERT_FALSE(cu.isEmpty());
    EXPECT_LE(cu.x, 100);
    EXPECT_GT(cu.x + cu.width, 100);
    EXPECT_EQ(w.selection().predModeText, "INTRA");
    const QImage shot = w.grab().toImage();
    const int midY = int(cu.y + cu.height / 2);
    // Probed 10 pixels left of the CU's left edge, at its vertical middle, so the red must reach
    // outside the CU rectangle itself.
    EXPECT_EQ(shot.pixelColor(int(cu.x) - 10, midY), QColor(255, 0, 0));
    // The prediction unit's white outline, 4 pixels out.
    const SelectionRect pu = w.collector().selPuRect();
    ASSERT_FALSE(pu.isEmpty());
    EXPECT_EQ(shot.pixelColor(int(pu.x + pu.width) + 4, int(pu.y + pu.height / 2)), QColor(255, 255, 255));

    // No picture: plain black again.
    w.setPicture(nullptr);
    // Once the picture is set to null, a fresh grab shows black again, as the blank widget did.
    EXPECT_EQ(w.grab().toImage().pixelColor(30, 30), QColor(Qt::black));
}

namespace {

// Counts the pixels equal to colour inside area, clipped to the image. An area partly off the
// image counts only its visible part, and an area wholly outside gives 0.
int countColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// First rectangle of the given width whose picture area holds no pixel of colour.
const OverlayRect* findClearRect(const std::vector<OverlayRect>& rects, const QImage& picture, int width,
    const QColor& colour)
{
    // Only square rectangles of exactly the given width qualify. Rectangles whose area in the
    // plain picture already holds the colour are skipped, so any such pixels found later must come
    // from a label. Returns nullptr when none qualifies.
    for (const OverlayRect& r : rects)
        if (r.width == width && r.height == width
            && countColour(picture, QRect(r.x, r.y, r.width, r.height), colour) == 0)
            return &r;
    return nullptr;
}

// Pixels of colour inside the unit's on-screen rectangle at the given scale.
int labelPixels(MainPaintWidget& w, const OverlayRect& r, const QColor& colour)
{
    // Grabs afresh on each call, so the rendering at the current scale is what gets counted. The
    // unit's rectangle is multiplied by the scale with no offset added, which relies on setScale
    // keeping the offset at 0.
    const QImage shot = w.grab().toImage();
    const double s = w.scale();
    return countColour(shot, QRect(int(r.x * s), int(r.y * s), int(r.width * s), int(r.height * s)), colour);
}

// For example, from 1.0 to 2.0 this sends a delta of 400; lround turns the product into the
// nearest whole delta.
void setScale(MainPaintWidget& w, double scale)
{
    // One step of (scale - current) * 400 eighths of a degree at the origin keeps the offset at 0.
    wheel(w, QPointF(0, 0), int(std::lround((scale - w.scale()) * 400)));
}

} // namespace

// Labels appear only on units wide enough on screen. A 64-sample PU is 64 pixels wide at scale 1
// and gets no cyan label; at scale 2 it is 128 pixels wide and gets one, while a 32-sample PU at
// 64 pixels still gets none, until scale 3 makes it 96. Intra TU labels, in yellow, are checked
// the same way at scale 2.
TEST(MainPaintWidgetRender, LabelsNeedEnoughWidthOnScreen)
{
    const QColor cyan(0, 255, 255), yellow(255, 255, 0);
    {
        BitstreamNavigator nav;
        ASSERT_TRUE(nav.open(stream("ra_main.bin")));
        const TComPic* pic = nav.next();
        ASSERT_NE(pic, nullptr);
        MainPaintWidget w;
        // Three times the picture's size, so at scale 3 with the offset at 0 the whole picture is
        // still inside the widget.
        w.resize(int(pic->picWidth()) * 3, int(pic->picHeight()) * 3);
        w.setPicture(pic);
        // The widget's picture image is used only to exclude rectangles that already hold the
        // label colour.
        const QImage picture = w.image();
        const OverlayRect* big = findClearRect(w.layers().puRects, picture, 64, cyan);
        const OverlayRect* mid = findClearRect(w.layers().puRects, picture, 32, cyan);
        ASSERT_TRUE(big && mid);
        EXPECT_EQ(labelPixels(w, *big, cyan), 0); // 64 is not above 80
        setScale(w, 2);
        ASSERT_DOUBLE_EQ(w.scale(), 2.0);
        EXPECT_GT(labelPixels(w, *big, cyan), 0);
        EXPECT_EQ(labelPixels(w, *mid, cyan), 0);
        setScale(w, 3);
        ASSERT_DOUBLE_EQ(w.scale(), 3.0);
        EXPECT_GT(labelPixels(w, *mid, cyan), 0);
    }
    {
        BitstreamNavigator nav;
        ASSERT_TRUE(nav.open(stream("intra_main.bin")));
        const TComPic* pic = nav.current();
        MainPaintWidget w;
        w.resize(int(pic->picWidth()) * 2, int(pic->picHeight()) * 2);
        w.setPicture(pic);
        const QImage picture = w.image();
        const OverlayRect* tu32 = findClearRect(w.layers().intraRects, picture, 32, yellow);
        const OverlayRect* tu16 = findClearRect(w.layers().intraRects, picture, 16, yellow);
        ASSERT_TRUE(tu32 && tu16);
        EXPECT_EQ(labelPixels(w, *tu32, yellow), 0);
        setScale(w, 2);
        EXPECT_GT(labelPixels(w, *tu32, yellow), 0);
        EXPECT_EQ(labelPixels(w, *tu16, yellow), 0);
    }
}
