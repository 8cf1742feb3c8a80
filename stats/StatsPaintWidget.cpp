/*
 * Draws one group of a FrameStatistics block as a pie chart on a black background, with each
 * non-zero entry's value and label placed around it. Mouse dragging adds to a pan offset and the
 * wheel changes a zoom factor; these only show at the next paint, so each handler that changes
 * them calls repaint(). The block is not owned and is read again on every paint, so a caller that
 * changes its counters or chart settings has to trigger a repaint itself.
 */
#include "stats/StatsPaintWidget.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "stats/gather/FrameStatistics.h"
#include "stats/gather/StatsLabels.h"

namespace {

constexpr int kPaletteSize = 20;
constexpr int kPalette[kPaletteSize][3]
    = { { 255, 41, 41 }, { 102, 204, 41 }, { 102, 153, 204 }, { 153, 41, 204 }, { 255, 41, 102 },
          { 41, 153, 153 }, { 204, 204, 0 }, { 204, 204, 204 }, { 153, 102, 102 }, { 0, 102, 153 },
          { 147, 112, 219 }, { 230, 230, 250 }, { 255, 228, 225 }, { 222, 184, 135 }, { 143, 188, 143 },
          { 210, 180, 140 }, { 255, 192, 203 }, { 152, 251, 152 }, { 135, 206, 250 }, { 211, 211, 211 } };

constexpr double kPi = 3.141592653589793;
// Below this height the pie's radius would be negative.
constexpr int kLabelMargin = 40;

} // namespace

StatsPaintWidget::StatsPaintWidget(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    // Mouse tracking delivers move events without a pressed button, so mouseMoveEvent also
    // repaints while the pointer just hovers.
    setMouseTracking(true);
}

QColor StatsPaintWidget::paletteColour(int position)
{
    // The double modulo keeps negative positions in range: -1 gives ((-1 % 20) + 20) % 20 = 19,
    // and 21 gives 1, so the 20 colours repeat.
    const int* rgb = kPalette[((position % kPaletteSize) + kPaletteSize) % kPaletteSize];
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void StatsPaintWidget::mousePressEvent(QMouseEvent* event)
{
    m_lastX = event->x();
    m_lastY = event->y();
    m_dragging = true;
    repaint();
}

void StatsPaintWidget::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

void StatsPaintWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        // The pan grows by the movement since the last event, and the last position then moves
        // along, so each step is counted once.
        m_panX += event->x() - m_lastX;
        m_panY += event->y() - m_lastY;
        m_lastX = event->x();
        m_lastY = event->y();
    }
    repaint();
}

void StatsPaintWidget::wheelEvent(QWheelEvent* event)
{
    // A wheel step of 120 adds 0.12; a step that would leave the zoom at 0.5 or below is ignored,
    // so the zoom stays above 0.5.
    const double zoom = m_zoom + event->angleDelta().y() / 1000.0;
    if (zoom > 0.5) {
        m_zoom = zoom;
        repaint();
    }
}

void StatsPaintWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Without a block, or when the widget is too short, only the black fill is drawn.
    if (!m_statistics || height() < kLabelMargin)
        return;
    const FrameStatistics& statistics = *m_statistics;
    // valueType picks counts (0) or areas (1), and category picks one of the groups; any other
    // value draws nothing.
    if (statistics.valueType < 0 || statistics.valueType > 1 || statistics.category < 0
        || statistics.category >= StatsEntry::kGroupCount)
        return;

    const int first = StatsEntry::kGroupFirst[statistics.category];
    const int n = StatsEntry::kGroupSize[statistics.category];
    // values points at the group's first entry, so values[i] is entry first + i.
    const int32_t* values = (statistics.valueType == 0 ? statistics.counts : statistics.areas) + first;
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += values[i];
    // An all-zero group draws nothing, which also keeps the divisions below away from zero.
    if (total == 0)
        return;

    // Worked: a 400 by 440 widget gives r0 = 200; at zoom 1.5 the square starts 300 left of and
    // above the centre and is 600 wide, so its half side equals r0 * zoom, the same radius the
    // labels use.
    const int r0 = (height() - kLabelMargin) / 2;
    const int cx = width() / 2;
    const int cy = height() / 2;
    const int left = static_cast<int>(cx - r0 - (m_zoom - 1) * r0);
    const int top = static_cast<int>(cy - r0 - (m_zoom - 1) * r0);
    const int side = 2 * (cy - top);
    const QRectF square(left, top, side, side);

    painter.setRenderHint(QPainter::Antialiasing);
    // The pan is a painter translation, so slices and labels move together.
    painter.translate(m_panX, m_panY);
    painter.setPen(Qt::NoPen);
    double angle = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i] == 0)
            continue;
        const double sweep = values[i] / total * 360.0;
        QPainterPath path;
        path.moveTo(square.center());
        // Slices start at 12 o'clock (90 degrees in Qt's counter-clockwise angles), and the
        // negative sweep runs clockwise; each slice's share of 360 equals its share of the total.
        path.arcTo(square, 90.0 - angle, -sweep);
        path.closeSubpath();
        painter.fillPath(path, paletteColour(i));
        angle += sweep;
    }

    const int radius = static_cast<int>(r0 * m_zoom);
    const auto at = [&](double factor, double theta) {
        return QPoint(static_cast<int>(cx + factor * radius * std::sin(theta)),
            static_cast<int>(cy - factor * radius * std::cos(theta)));
    };
    angle = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i] == 0)
            continue;
        const double sweep = values[i] / total * 360.0;
        // Each label goes to the middle of its slice, with theta measured clockwise from the top
        // to match sin for x and minus cos for y.
        const double theta = (angle + sweep / 2) * kPi / 180.0;
        painter.setPen(QPen(Qt::darkGray, 1));
        // A short tick from the rim out to 1.09 radii links the slice to its name, which is drawn
        // at 1.1 radii; the value sits inside the slice at 0.8.
        painter.drawLine(at(1.0, theta), at(1.09, theta));
        painter.setPen(QPen(Qt::white, 1));
        const QString value = statistics.showPercent ? QString::asprintf("%.2f%%", values[i] / total * 100.0)
                                                     : QString::asprintf("%d", values[i]);
        painter.drawText(at(0.8, theta), value);
        painter.drawText(at(1.1, theta), QString::fromStdString(statsEntryLabel(first + i)));
        angle += sweep;
    }
}
