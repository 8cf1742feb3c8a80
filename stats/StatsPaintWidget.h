#pragma once
// Pie chart of one group of the statistics counters, zoomed with the wheel
// and moved by dragging.

#include <QColor>
#include <QWidget>

struct FrameStatistics;

class StatsPaintWidget : public QWidget {
    Q_OBJECT

public:
    explicit StatsPaintWidget(QWidget* parent = nullptr);

    void setStatistics(FrameStatistics* statistics) { m_statistics = statistics; }
    FrameStatistics* statistics() const { return m_statistics; }
    double zoom() const { return m_zoom; }
    double panX() const { return m_panX; }
    double panY() const { return m_panY; }

    // Fill colour of the entry at the given position within its group.
    static QColor paletteColour(int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_zoom = 1.0;
    double m_panX = 0.0;
    double m_panY = 0.0;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    bool m_dragging = false;
    FrameStatistics* m_statistics = nullptr;
};
