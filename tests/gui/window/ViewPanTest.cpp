// Panning the view by dragging moves what is drawn and paints only the strip
// it uncovers.

#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "navigation/DecodeAhead.h"
#include "support/WindowWait.h"
#include "view/MainPaintWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Collects the areas of the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    // The union of every paint region received since the loop last cleared it.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the paint event on, so recording does not stop the view from
        // drawing.
        return false;
    }
};

TEST(ViewPan, DraggingPaintsOnlyTheUncoveredStrip)
{
    Zentrave window(nullptr, Zentrave::StartNotice::Skip);
    window.resize(1000, 700);
    window.show();
    window.openBitstream(QString::fromStdString(std::string(ZENTRAVE_STREAMS) + "/open_gop.bin"));
    ASSERT_TRUE(waitForNavigation(window));
    ASSERT_NE(paintWidget->picture(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Nothing else repaints the view while it pans: decode-ahead is done.
    QSignalSpy progressed(&window, &Zentrave::decodeAheadProgressed);
    while (!window.decodeAhead()->idle())
        ASSERT_TRUE(progressed.wait(30000));
    QApplication::processEvents();

    PaintRecorder recorder;
    paintWidget->installEventFilter(&recorder);
    const QPointF start(40, 40);
    // The press at (40, 40) starts the drag; each move then carries LeftButton among its held
    // buttons.
    QMouseEvent press(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(paintWidget, &press);
    QApplication::processEvents();

    const struct {
        int dx, dy;
        // A negative y counts up from the bottom edge, and a negative width or height means the
        // full view; { 0, -7, -1, 7 } becomes QRect(0, h - 7, w, 7), the bottom strip uncovered by
        // dragging up 7, and { 12, 0, 12, -1 } becomes the left 12 columns.
        QRect strip; // in a w x h view
    } moves[] = {
        { 12, 0, QRect(0, 0, 12, -1) },
        { 0, -7, QRect(0, -7, -1, 7) },
    };
    QPointF at = start;
    for (const auto& m : moves) {
        recorder.painted = QRegion();
        const double x0 = paintWidget->offsetX(), y0 = paintWidget->offsetY();
        at += QPointF(m.dx, m.dy);
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(paintWidget, &move);
        QApplication::processEvents();
        // The offset moves by exactly the drag delta.
        EXPECT_DOUBLE_EQ(paintWidget->offsetX(), x0 + m.dx);
        EXPECT_DOUBLE_EQ(paintWidget->offsetY(), y0 + m.dy);
        const int w = paintWidget->width(), h = paintWidget->height();
        const QRect strip(m.strip.x(), m.strip.y() < 0 ? h + m.strip.y() : m.strip.y(),
            m.strip.width() < 0 ? w : m.strip.width(), m.strip.height() < 0 ? h : m.strip.height());
        ASSERT_FALSE(recorder.painted.isEmpty()) << "nothing painted after a pan";
        // The bounding rectangle equals the strip, so the view repainted nothing outside it.
        EXPECT_EQ(recorder.painted.boundingRect(), strip) << m.dx << "," << m.dy;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(paintWidget, &release);
    paintWidget->removeEventFilter(&recorder);
}

} // namespace
