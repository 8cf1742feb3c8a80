/*
 * Keeps a heat map and its rendered image. setMap renders one ARGB pixel per cell, and paint
 * stretches that image over the cells' area in sample coordinates.
 */
#include "view/HeatMapLayer.h"

#include <QPainter>

void HeatMapLayer::setMap(HeatMap map)
{
    m_map = std::move(map);
    m_image = QImage();
    // An empty map leaves a null image, so isEmpty is true and paint draws nothing.
    if (m_map.columns <= 0 || m_map.rows <= 0)
        return;
    m_image = QImage(m_map.columns, m_map.rows, QImage::Format_ARGB32);
    // The stride is passed in 32-bit pixels.
    renderHeatMap(m_map, reinterpret_cast<uint32_t*>(m_image.bits()), m_image.bytesPerLine() / 4);
}

void HeatMapLayer::clear()
{
    m_map = HeatMap {};
    m_image = QImage();
}

void HeatMapLayer::paint(QPainter& painter) const
{
    if (m_image.isNull())
        return;
    painter.save();
    painter.setOpacity(m_opacity);
    // Without smoothing, each cell stays a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(
        QRectF(0, 0, double(m_map.columns) * m_map.cell, double(m_map.rows) * m_map.cell), m_image);
    painter.restore();
}
