#pragma once
// The reference structure around the shown picture: one node per picture,
// x = decoding (or output) order, one row per TemporalId; arrows to the
// pictures of list 0 (blue) and list 1 (green), pictures only kept in the
// reference picture set joined faintly; IRAP, RASL and RADL pictures marked,
// the shown picture highlighted. A click on a node asks for that picture.

#include <QWidget>

#include <vector>

#include "streaminfo/ReferenceGraph.h"

class ReferenceGraphView : public QWidget {
    Q_OBJECT

public:
    explicit ReferenceGraphView(QWidget* parent = nullptr);

    void setPictures(const std::vector<PictureInfo>* pictures);
    // The picture on display, by its period (coded video sequence) and POC.
    void setShownPicture(int period, int poc);
    // Decoding-order index of the highlighted picture, or -1.
    int shownPicture() const { return m_shownIndex; }
    void setOutputOrder(bool output);
    // The decoding-order index of the node at a point, or -1.
    int pictureAt(const QPoint& point) const;
    // Node centre of a picture in the current window, or a null point.
    QPointF nodeCentre(uint32_t picture) const;
    // Pictures [first, last) drawn.
    uint32_t windowFirst() const { return m_first; }
    uint32_t windowLast() const { return m_last; }
    const std::vector<ReferenceEdge>& edges() const { return m_edges; }

signals:
    // A picture by its decoding-order position, with its POC.
    void pictureRequested(int decodeIndex, int poc);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void xLayout();

    const std::vector<PictureInfo>* m_pictures = nullptr;
    int m_shownPeriod = -1;
    int m_shownPoc = -1;
    int m_shownIndex = -1;
    bool m_output = false;
    uint32_t m_first = 0, m_last = 0;
    std::vector<ReferenceEdge> m_edges;
    std::vector<QPointF> m_centres; // per picture in the window
    uint32_t m_maxTid = 0;
};
