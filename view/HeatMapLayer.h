#pragma once
// A heat map drawn over the picture: one image pixel per map cell, scaled to
// the cell size without smoothing, blended with the chosen opacity.

#include <QImage>

#include "heatmap/HeatMap.h"

class QPainter;

class HeatMapLayer {
public:
    void setMap(HeatMap map);
    const HeatMap& map() const { return m_map; }
    bool isEmpty() const { return m_image.isNull(); }
    void clear();

    // 0..1.
    void setOpacity(double opacity) { m_opacity = opacity; }
    double opacity() const { return m_opacity; }

    // Paints in picture sample coordinates.
    void paint(QPainter& painter) const;
    const QImage& image() const { return m_image; }

private:
    HeatMap m_map;
    QImage m_image;
    double m_opacity = 0.6;
};
