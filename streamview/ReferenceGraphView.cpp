/*
 * Draws the reference structure of a window of up to 32 pictures around the shown one as circles
 * joined by arcs. The picture vector is held by pointer, so it must stay alive while set. xLayout,
 * rerun by every setter and on resize, chooses the window, fetches its edges from referenceEdges
 * and caches one node centre per picture. paintEvent draws edges and then nodes from that cache
 * alone. pictureAt hit-tests the same centres, and a click on a node emits pictureRequested.
 */
#include "streamview/ReferenceGraphView.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kWindow = 32; // pictures drawn around the shown one
// Node radius in pixels; also the hit-test radius, the arrow tip offset and the shortest edge
// drawn.
constexpr double kRadius = 13;
} // namespace

ReferenceGraphView::ReferenceGraphView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(160);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    auto* order = new QCheckBox(tr("Output order"), this);
    // Placed just under the caption line that paintEvent draws from y = 2 to 18.
    order->move(4, 20);
    connect(order, &QCheckBox::toggled, this, &ReferenceGraphView::setOutputOrder);
}

void ReferenceGraphView::setPictures(const std::vector<PictureInfo>* pictures)
{
    m_pictures = pictures;
    xLayout();
}

void ReferenceGraphView::setShownPicture(int period, int poc)
{
    m_shownPeriod = period;
    m_shownPoc = poc;
    xLayout();
}

void ReferenceGraphView::setOutputOrder(bool output)
{
    m_output = output;
    xLayout();
}

void ReferenceGraphView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    xLayout();
}

void ReferenceGraphView::xLayout()
{
    m_edges.clear();
    m_centres.clear();
    // A cleared window makes paintEvent draw nothing and pictureAt find nothing.
    m_first = m_last = 0;
    if (!m_pictures || m_pictures->empty()) {
        update();
        return;
    }
    const std::vector<PictureInfo>& pictures = *m_pictures;
    m_shownIndex = m_shownPeriod >= 0 ? pictureIndexOf(pictures, uint32_t(m_shownPeriod), m_shownPoc) : -1;
    const uint32_t shown = m_shownIndex >= 0 ? uint32_t(m_shownIndex) : 0;
    // Centres the window on the shown picture, then moves it back so that it stays full at the
    // stream's end. With 100 pictures and the shown one at 90: first = 74, last = min(100, 106) =
    // 100, then first = min(74, 68) = 68, giving pictures 68 to 99. With 10 pictures, first = 0
    // and last = 10.
    m_first = shown > kWindow / 2 ? shown - kWindow / 2 : 0;
    m_last = std::min<uint32_t>(uint32_t(pictures.size()), m_first + kWindow);
    m_first = m_last > kWindow ? std::min(m_first, m_last - kWindow) : 0;
    m_edges = referenceEdges(pictures, m_first, m_last);
    // The number of rows follows the highest TemporalId inside the window only.
    m_maxTid = 0;
    for (uint32_t i = m_first; i < m_last; i++)
        m_maxTid = std::max(m_maxTid, pictures[i].temporalId);

    // Columns: decoding order, or output order among the window's pictures.
    std::vector<uint32_t> order;
    for (uint32_t i = m_first; i < m_last; i++)
        order.push_back(i);
    if (m_output) {
        // Stable, so pictures with equal output indices keep their decoding order.
        std::stable_sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return pictures[a].outputIndex < pictures[b].outputIndex; });
    }
    // Centres are indexed by decoding index minus m_first, whatever column the picture lands in.
    m_centres.assign(m_last - m_first, QPointF());
    // Column width after 10 px margins on both sides and a radius at each end; max guards against
    // dividing by zero. For a 680 px wide view with 32 pictures: (680 − 26 − 20) / 32 ≈ 19.8 px.
    const double step = double(width() - 2 * kRadius - 20) / std::max<size_t>(1, order.size());
    // 45 px above for the caption and checkbox and 15 px below, split into one row per TemporalId;
    // at height 160 with TemporalIds 0 to 2, each row is 100 / 3 ≈ 33 px.
    const double rowHeight = double(height() - 60) / (m_maxTid + 1);
    for (size_t column = 0; column < order.size(); column++) {
        const PictureInfo& p = pictures[order[column]];
        m_centres[order[column] - m_first]
            = QPointF(10 + kRadius + step * (column + 0.5), 45 + rowHeight * (p.temporalId + 0.5));
    }
    update();
}

QPointF ReferenceGraphView::nodeCentre(uint32_t picture) const
{
    // A picture outside the window gets a null point.
    return picture >= m_first && picture < m_last ? m_centres[picture - m_first] : QPointF();
}

int ReferenceGraphView::pictureAt(const QPoint& point) const
{
    // Where nodes overlap, the one earliest in decoding order wins.
    for (uint32_t i = m_first; i < m_last; i++) {
        const QPointF d = m_centres[i - m_first] - QPointF(point);
        if (d.x() * d.x() + d.y() * d.y() <= kRadius * kRadius)
            return int(i);
    }
    return -1;
}

void ReferenceGraphView::mousePressEvent(QMouseEvent* event)
{
    const int picture = pictureAt(event->pos());
    if (picture >= 0)
        emit pictureRequested(
            int((*m_pictures)[size_t(picture)].decodeIndex), (*m_pictures)[size_t(picture)].poc);
}

void ReferenceGraphView::paintEvent(QPaintEvent*)
{
    if (!m_pictures || m_last <= m_first)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<PictureInfo>& pictures = *m_pictures;
    painter.setPen(Qt::gray);
    painter.drawText(QRectF(4, 2, width() - 8, 16), Qt::AlignLeft,
        tr("%1 order, rows by TemporalId; L0 blue, L1 green, set only grey")
            .arg(m_output ? tr("Output") : tr("Decoding")));

    for (const ReferenceEdge& e : m_edges) {
        QPointF from = nodeCentre(e.from), to = nodeCentre(e.to);
        // A reference to a picture before the window is drawn to the left edge at the source's
        // height.
        if (e.to < m_first)
            to = QPointF(4, from.y()); // reference left of the window
        QColor colour = e.kind == ReferenceKind::List1 ? QColor(40, 160, 60)
            : e.kind == ReferenceKind::SetOnly         ? QColor(0, 0, 0, 40)
                                                       : QColor(40, 90, 220);
        const QLineF line(from, to);
        // Edges shorter than two radii would lie inside the circles and are skipped.
        if (line.length() < 2 * kRadius)
            continue;
        // Arc upward for list 0, downward for list 1, higher the longer the
        // edge, so that edges along one row stay apart.
        const double height = std::min(12 + 0.35 * std::abs(to.x() - from.x()), 0.4 * this->height());
        // Screen y grows downward, so a negative bend arcs list 0 edges upward.
        const double bend = e.kind == ReferenceKind::List1 ? height : -height;
        const QPointF middle = (from + to) / 2 + QPointF(0, bend);
        QPainterPath path(from);
        path.quadTo(middle, to);
        painter.setPen(QPen(colour, e.kind == ReferenceKind::SetOnly ? 1 : 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // Arrow head at the reference.
        const QLineF back(to, middle);
        // QLineF::angle counts degrees anticlockwise with y up; negating it gives the screen
        // direction from the target toward the control point.
        const double angle = qDegreesToRadians(-back.angle());
        // The tip sits on the target circle's rim rather than at its centre, and the two barbs
        // spread 0.4 rad to each side, 8 px long.
        const QPointF tip = to + QPointF(qCos(angle), qSin(angle)) * kRadius;
        QPolygonF head;
        head << tip << tip + QPointF(qCos(angle + 0.4), qSin(angle + 0.4)) * 8
             << tip + QPointF(qCos(angle - 0.4), qSin(angle - 0.4)) * 8;
        painter.setBrush(colour);
        painter.drawPolygon(head);
        // A picture in both lists has its main arc in the list 0 colour, plus a dashed green arc
        // mirrored to the other side for list 1.
        if (e.kind == ReferenceKind::Both) {
            painter.setPen(QPen(QColor(40, 160, 60), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            QPainterPath second(from);
            second.quadTo((from + to) / 2 + QPointF(0, -bend), to);
            painter.drawPath(second);
        }
    }
    // Nodes are drawn after the edges so the circles cover the edges' ends.
    for (uint32_t i = m_first; i < m_last; i++) {
        const PictureInfo& p = pictures[i];
        const QPointF c = nodeCentre(i);
        const char type = p.mainSliceType();
        QColor fill = type == 'I' ? QColor(240, 170, 170)
            : type == 'P'         ? QColor(170, 200, 240)
                                  : QColor(180, 225, 180);
        painter.setBrush(fill);
        painter.setPen(QPen(p.isIrap() ? Qt::red : Qt::black, p.isIrap() ? 3 : 1));
        if (int(i) == m_shownIndex) {
            // The orange ring is drawn with its own pen between save and restore, so the node
            // keeps its outline pen; the node drawn next covers the ring's inner part.
            painter.save();
            painter.setPen(QPen(QColor(255, 160, 0), 4));
            painter.drawEllipse(c, kRadius + 4, kRadius + 4);
            painter.restore();
        }
        painter.drawEllipse(c, kRadius, kRadius);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(c.x() - kRadius, c.y() - kRadius, 2 * kRadius, 2 * kRadius), Qt::AlignCenter,
            QString::number(p.poc));
        // One label below the node, with IRAP taking priority over RASL and RASL over RADL.
        const char* mark = p.isIrap() ? "IRAP" : p.isRasl() ? "RASL" : p.isRadl() ? "RADL" : nullptr;
        if (mark)
            painter.drawText(
                QRectF(c.x() - 20, c.y() + kRadius, 40, 14), Qt::AlignCenter, QString::fromLatin1(mark));
    }
}
