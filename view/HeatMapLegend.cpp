/*
 * Paints the heat map legend in one of three forms chosen from the legend: category swatches, a
 * direction wheel, or a colour ramp with its low and high labels. setLegend stores the legend and
 * raises the minimum height to sizeHint, so the layout makes room.
 */
#include "view/HeatMapLegend.h"

#include <QPainter>
#include <cmath>

namespace {

// Near-whole values print as integers, magnitudes below 0.1 with two significant digits, and
// others with two decimals: 3.0000000001 gives 3, 0.0123 gives 0.012 and 2.5 gives 2.50.
QString number(double v)
{
    if (std::fabs(v - std::round(v)) < 1e-9)
        return QString::number(qint64(std::llround(v)));
    return std::fabs(v) < 0.1 ? QString::number(v, 'g', 2) : QString::number(v, 'f', 2);
}

} // namespace

HeatMapLegend::HeatMapLegend(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(60);
}

void HeatMapLegend::setLegend(const HeatLegend& legend)
{
    m_legend = legend;
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize HeatMapLegend::sizeHint() const
{
    // The title plus one row per category, or else three rows. With a font 14 pixels high and four
    // categories, line is 16 and the height is 5 * 16 + 8 = 88.
    const int rows = m_legend.categories.empty() ? 3 : int(m_legend.categories.size()) + 1;
    const int line = fontMetrics().height() + 2;
    return QSize(180, m_legend.wheel ? line + 70 : std::max(60, rows * line + 8));
}

void HeatMapLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int line = p.fontMetrics().height() + 2;
    int y = line;
    p.drawText(4, y - 4, QString::fromStdString(m_legend.title));
    if (!m_legend.categories.empty()) {
        for (const LegendEntry& e : m_legend.categories) {
            p.fillRect(QRect(4, y, 14, line - 4), QColor::fromRgba(e.argb));
            p.drawText(24, y + line - 6, QString::fromStdString(e.label));
            y += line;
        }
        return;
    }
    const int w = std::max(40, width() - 8);
    if (m_legend.wheel) {
        // Direction around the wheel, length from the centre outwards.
        const int r = 30;
        const QPoint c(4 + r, y + r);
        // The image is 61 pixels square, and samples beyond the radius stay transparent.
        QImage wheel(2 * r + 1, 2 * r + 1, QImage::Format_ARGB32);
        wheel.fill(Qt::transparent);
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++) {
                const double len = std::hypot(dx, dy) / r;
                if (len <= 1)
                    wheel.setPixel(dx + r, dy + r, wheelColour(std::atan2(-double(dy), double(dx)), len));
            }
        p.drawImage(c - QPoint(r, r), wheel);
        p.drawText(2 * r + 12, y + line,
            tr("0 .. %1 %2").arg(number(m_legend.high), QString::fromStdString(m_legend.unit)));
        return;
    }
    for (int x = 0; x < w; x++)
        p.fillRect(QRect(4 + x, y, 1, 14), QColor::fromRgba(rampColour(double(x) / (w - 1))));
    y += 14 + line - 2;
    const QString unit = QString::fromStdString(m_legend.unit);
    p.drawText(4, y, number(m_legend.low));
    const QString high = number(m_legend.high) + " " + unit;
    // The high label ends at the right end of the ramp.
    p.drawText(4 + w - p.fontMetrics().horizontalAdvance(high), y, high);
}
