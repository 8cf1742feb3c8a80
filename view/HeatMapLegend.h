#pragma once
// The legend of the heat map shown: its title, and a colour scale with its
// ends and unit, or one swatch per category, or the direction wheel.

#include <QWidget>

#include "heatmap/HeatMap.h"

class HeatMapLegend : public QWidget {
    Q_OBJECT

public:
    explicit HeatMapLegend(QWidget* parent = nullptr);
    void setLegend(const HeatLegend& legend);
    const HeatLegend& legend() const { return m_legend; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeatLegend m_legend;
};
