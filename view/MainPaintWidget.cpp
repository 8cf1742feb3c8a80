/*
 * Shows a reconstructed picture converted to RGB, zoomed and panned, with the overlays of the
 * display mode and the selected block's highlights. setPicture converts and collects a decoded
 * picture. setConvertedPicture shows one collected earlier, and attachPicture later hands over its
 * decoded picture, answering a click kept in m_clickPending. Clicks run the collection pass into
 * m_selection and the tables. paintEvent draws the image through a scaled painter, then draws the
 * stored lines, labels and arrows in widget coordinates through mapPoint. The wheel and drags
 * change m_scale and the offsets, and report the change through onViewChanged.
 */
#include "view/MainPaintWidget.h"

#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/WidgetRefs.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "stats/gather/FrameStatistics.h"
#include "tables/TableWidget.h"
#include "view/RgbImagePool.h"
#include "view/collect/PictureToRgb.h"

namespace {

// Nearest integer, halves upwards.
inline int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Pens here get round caps and bevel joins.
QPen viewPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style, Qt::RoundCap, Qt::BevelJoin);
    return pen;
}

// Solves A + t(B - A) = C + u(D - C). When both parameters lie in 0..1 the segments cross;
// parallel or collinear segments (a zero denominator) count as not crossing. For (0,0)-(2,2)
// against (0,2)-(2,0), denom is -8 and t = u = 0.5.
bool segmentsIntersect(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
    const double denom = rx * sy - ry * sx;
    if (denom == 0)
        return false;
    const double t = ((cx - ax) * sy - (cy - ay) * sx) / denom;
    const double u = ((cx - ax) * ry - (cy - ay) * rx) / denom;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

QString toQString(const std::string& s) { return QString::fromStdString(s); }

} // namespace

MainPaintWidget::MainPaintWidget(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Black shows around the picture and wherever no image is drawn.
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::black, Qt::SolidPattern));
    setPalette(pal);
    setAcceptDrops(true);
    // Move events then come with no button held, which keeps the pointer position text current.
    setMouseTracking(true);
}

MainPaintWidget::~MainPaintWidget() = default;

void MainPaintWidget::setPicture(const TComPic* picture)
{
    m_picture = picture;
    // A click that was waiting for an earlier picture no longer applies.
    m_clickPending = false;
    if (!picture || !picture->reconstruction()) {
        m_picture = nullptr;
        m_selected = false;
        m_picWidth = m_picHeight = 0;
        m_image = QImage();
        m_layers.ctuGridLines.clear();
        m_collector.collect(nullptr, SelectionProbe {}, m_layers, m_selection, m_statistics);
        return;
    }
    const TComPicYuv& yuv = *picture->reconstruction();
    const TComSlice* slice = picture->slice(0);
    // Uses the first slice's SPS when that slice has one, and the picture's otherwise.
    const TComSPS& sps = (slice && slice->sps) ? *slice->sps : picture->sps();
    const int w = yuv.width(COMPONENT_Y);
    const int h = yuv.height(COMPONENT_Y);
    // Every chroma format converts, so no earlier picture stays under new overlays.
    QImage rgb = RgbImagePool::take(w, h, true);
    // An image the cache keeps too stays taken: the next picture needs
    // another buffer (one given back is found among the spares).
    const bool imageKept = !m_image.isNull() && !m_image.isDetached();
    // imageKept was read before this line replaces m_image; a null rgb leaves the previous image
    // shown.
    if (!rgb.isNull()) {
        convertPictureToRgb(
            yuv, sps.bitDepths[0], reinterpret_cast<uint32_t*>(rgb.bits()), rgb.bytesPerLine() / 4);
        m_image = std::move(rgb);
    }
    m_picWidth = uint32_t(w);
    m_picHeight = uint32_t(h);
    m_selection.pictureSizeText = QString::asprintf("%dx%d", w, h).toStdString();
    OverlayCollector::buildCtuGrid(picture, m_layers);
    // The selection stays where it was, with the new picture's values.
    const std::string pixelText = m_selection.pixelText;
    // collect rewrites m_selection, so the pointer's pixel text is saved before the call and
    // restored after it.
    m_collector.collect(
        picture, SelectionProbe { m_selected, m_selectX, m_selectY }, m_layers, m_selection, m_statistics);
    m_selection.pixelText = pixelText;
    if (m_selected)
        fillSelectionTables();
    // Asks the pool for a spare buffer of this size while the previous image is still shared.
    if (imageKept)
        RgbImagePool::prepare(w, h);
}

void MainPaintWidget::setConvertedPicture(const QImage& rgb, const OverlayLayers& layers,
    const FrameStatistics& statistics, const std::string& pictureSizeText)
{
    // There is no decoded picture until attachPicture, so until then clicks set m_clickPending
    // instead of collecting.
    m_picture = nullptr;
    m_image = rgb;
    m_picWidth = uint32_t(rgb.width());
    m_picHeight = uint32_t(rgb.height());
    m_layers = layers;
    // Copied only when setStatistics gave a target.
    if (m_statistics)
        *m_statistics = statistics;
    const std::string pixelText = m_selection.pixelText;
    // Everything from the previous picture is dropped except the size text and the pointer text.
    m_selection = SelectionInfo {};
    m_selection.pictureSizeText = pictureSizeText;
    m_selection.pixelText = pixelText;
    m_collector.clearHighlights();
    m_clickPending = false;
    // The cache keeps the image: the next picture converted needs a buffer.
    RgbImagePool::prepare(rgb.width(), rgb.height());
    if (m_selected) {
        // No values of the picture before; this one's come with its decoded
        // picture, asked for now.
        blankSelectionTables();
        m_clickPending = true;
        if (onPictureWanted)
            onPictureWanted();
    }
}

void MainPaintWidget::attachPicture(const TComPic* picture)
{
    m_picture = picture;
    // The collection pass runs only for a click or a kept selection that was waiting; otherwise
    // the picture is just stored.
    if (m_clickPending && picture) {
        m_collector.collect(
            m_picture, SelectionProbe { true, m_selectX, m_selectY }, m_layers, m_selection, m_statistics);
        fillSelectionTables();
        update();
    }
    // Cleared even when picture is null, so a null attach drops the waiting click.
    m_clickPending = false;
}

void MainPaintWidget::setView(double scale, double offsetX, double offsetY)
{
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    // repaint paints at once rather than on a later event loop pass.
    repaint();
}

// The scaled coordinate and the offset are rounded separately, so every point moves by the same
// whole offset and a drag can scroll the drawn pixels. For example, x 3 at scale 1.5 with offset
// 10.4 maps to 5 + 10 = 15.
QPoint MainPaintWidget::mapPoint(int32_t x, int32_t y) const
{
    // Offsets become fractional when zooming; the nearest pixel keeps lines steady.
    return QPoint(
        roundHalfUp(x * m_scale) + roundHalfUp(m_offsetX), roundHalfUp(y * m_scale) + roundHalfUp(m_offsetY));
}

// The corners map the first and the last sample inclusively: x 8 and width 8 at scale 2 give left
// 16 and right 30.
QRect MainPaintWidget::mapRect(const OverlayRect& r) const
{
    return QRect(mapPoint(r.x, r.y), mapPoint(r.x + r.width - 1, r.y + r.height - 1));
}

// Accepts at once when either end lies within the columns or within the rows. Otherwise the
// segment must cross one of the four widget edges to count as visible.
bool MainPaintWidget::isLineVisible(const QPoint& p1, const QPoint& p2, int w, int h)
{
    if ((p1.x() >= 0 && p1.x() < w) || (p2.x() >= 0 && p2.x() < w))
        return true;
    if ((p1.y() >= 0 && p1.y() < h) || (p2.y() >= 0 && p2.y() < h))
        return true;
    const double ax = p1.x(), ay = p1.y(), bx = p2.x(), by = p2.y();
    return segmentsIntersect(ax, ay, bx, by, 0, 0, 0, h - 1)
        || segmentsIntersect(ax, ay, bx, by, w - 1, 0, w - 1, h - 1)
        || segmentsIntersect(ax, ay, bx, by, 0, 0, w - 1, 0)
        || segmentsIntersect(ax, ay, bx, by, 0, h - 1, w - 1, h - 1);
}

void MainPaintWidget::drawLines(const std::vector<OverlayLine>& lines, const QPen& pen, bool tested)
{
    m_painter.setPen(pen);
    const int w = width(), h = height();
    // Lines are axis-aligned runs or short segments: those whose box misses
    // the exposed area (grown by the pen) are not drawn.
    const QRect exposed = m_exposed.adjusted(-3, -3, 3, 3);
    for (const OverlayLine& l : lines) {
        const QPoint a = mapPoint(l.x1, l.y1);
        const QPoint b = mapPoint(l.x2, l.y2);
        if (std::max(a.x(), b.x()) < exposed.left() || std::min(a.x(), b.x()) > exposed.right()
            || std::max(a.y(), b.y()) < exposed.top() || std::min(a.y(), b.y()) > exposed.bottom())
            continue;
        // Untested lists, such as the CTU grid, skip the widget-bounds test after the box test.
        if (!tested || isLineVisible(a, b, w, h))
            m_painter.drawLine(a, b);
    }
}

void MainPaintWidget::drawArrow(const QPoint& p1, const QPoint& p2, bool withHead)
{
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // A zero-length arrow draws nothing, which also keeps acos from dividing by zero.
    if (length == 0)
        return;
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.drawLine(p1, p2);
    if (withHead) {
        // theta covers the full turn: acos gives 0 to π, and for dy >= 0 (downwards on screen) the
        // angle is mirrored to 6.28 minus that value.
        double theta = std::acos(dx / length);
        if (dy >= 0)
            theta = 6.28 - theta;
        const double a = 1.0466666666666666;
        const QPointF e1(p2.x() - 10 * std::sin(theta + a), p2.y() - 10 * std::cos(theta + a));
        const QPointF e2(p2.x() - 10 * std::sin(theta + 3.14 - a), p2.y() - 10 * std::cos(theta + 3.14 - a));
        // The two head strokes run 10 pixels from the tip.
        m_painter.drawLine(QPointF(p2), e1);
        m_painter.drawLine(QPointF(p2), e2);
    }
    // Antialiasing is switched off again for the lines drawn after the arrow.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void MainPaintWidget::drawIntraGroup()
{
    m_painter.setPen(viewPen(QColor(255, 255, 0), 1));
    const QRect area = rect();
    const size_t n = m_layers.intraRects.size();
    for (size_t i = 0; i < n; ++i) {
        const OverlayRect& r = m_layers.intraRects[i];
        // Only blocks wider than 50 widget pixels get a line and a label: a 16-wide block shows at
        // scale 4 (64) but not at scale 3 (48).
        if (!(r.width * m_scale > 50))
            continue;
        // intraLines and intraTexts are read at the same index as intraRects.
        const OverlayLine& l = m_layers.intraLines[i];
        const QPoint a = mapPoint(l.x1, l.y1), b = mapPoint(l.x2, l.y2);
        if (a != b && isLineVisible(a, b, width(), height())) {
            m_painter.setRenderHint(QPainter::Antialiasing, true);
            m_painter.drawLine(a, b);
            m_painter.setRenderHint(QPainter::Antialiasing, false);
        }
        const QRect mapped = mapRect(r);
        // The label needs the block's bottom-right corner inside the widget, since the label is
        // aligned there.
        if (area.contains(mapped.bottomRight()))
            m_painter.drawText(mapped, Qt::AlignRight | Qt::AlignBottom, toQString(m_layers.intraTexts[i]));
    }
}

void MainPaintWidget::drawInterGroup()
{
    const QRect area = rect();
    const size_t n = m_layers.puRects.size();
    const QPen labelPen = viewPen(QColor(0, 255, 255), 1);
    const QPen textPen = viewPen(QColor(0, 0, 0), 1);
    const QPen l0Pen = viewPen(QColor(102, 153, 255), 1);
    const QPen l1Pen = viewPen(QColor(153, 255, 153), 1);
    for (size_t i = 0; i < n; ++i) {
        const OverlayRect& r = m_layers.puRects[i];
        // The threshold here is 80 widget pixels. interTexts, mvTexts and both motion vector line
        // lists share the index of puRects.
        if (!(r.width * m_scale > 80))
            continue;
        const QRect mapped = mapRect(r);
        // The labels are drawn only when the block's centre is inside the widget.
        if (area.contains(mapped.center())) {
            m_painter.setPen(labelPen);
            m_painter.drawText(mapped, Qt::AlignCenter, toQString(m_layers.interTexts[i]));
            m_painter.setPen(textPen);
            m_painter.drawText(mapped, Qt::AlignHCenter | Qt::AlignBottom, toQString(m_layers.mvTexts[i]));
        }
        const OverlayLine& l0 = m_layers.mvLinesL0[i];
        const QPoint a0 = mapPoint(l0.x1, l0.y1), b0 = mapPoint(l0.x2, l0.y2);
        if (isLineVisible(a0, b0, width(), height())) {
            m_painter.setPen(l0Pen);
            drawArrow(a0, b0, true);
        }
        const OverlayLine& l1 = m_layers.mvLinesL1[i];
        const QPoint a1 = mapPoint(l1.x1, l1.y1), b1 = mapPoint(l1.x2, l1.y2);
        if (isLineVisible(a1, b1, width(), height())) {
            m_painter.setPen(l1Pen);
            drawArrow(a1, b1, true);
        }
    }
}

void MainPaintWidget::drawQpGroup()
{
    m_painter.setPen(viewPen(QColor(255, 255, 0), 1));
    const QRect area = rect();
    const size_t n = m_layers.qpRects.size();
    for (size_t i = 0; i < n; ++i) {
        const OverlayRect& r = m_layers.qpRects[i];
        // Uses the same 50-pixel threshold and the same corner test as the intra labels.
        if (!(r.width * m_scale > 50))
            continue;
        const QRect mapped = mapRect(r);
        if (area.contains(mapped.bottomRight()))
            m_painter.drawText(mapped, Qt::AlignRight | Qt::AlignBottom, toQString(m_layers.qpTexts[i]));
    }
}

void MainPaintWidget::drawHighlight(const SelectionRect& r, double margin, const QColor& colour)
{
    // An all-zero rectangle means nothing is selected.
    if (r.width == 0 && r.height == 0)
        return;
    // The margin stays the same in widget pixels at any zoom. For example, x 16, width 8, scale 2,
    // offset 0 and margin 10 give left 22 and right 58.
    const double m = margin / m_scale;
    const QPointF tl((r.x - m) * m_scale + m_offsetX, (r.y - m) * m_scale + m_offsetY);
    const QPointF br((r.x + r.width + m) * m_scale + m_offsetX, (r.y + r.height + m) * m_scale + m_offsetY);
    m_painter.setPen(viewPen(colour, 5));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(tl, br));
}

void MainPaintWidget::paintEvent(QPaintEvent* event)
{
    // Other modes paint nothing, not even the picture.
    if (m_displayMode != PredictionMode && m_displayMode != TransformMode && m_displayMode != HeatMapMode)
        return;
    // drawLines reads the exposed rectangle to skip lines outside it.
    m_exposed = event->rect();
    m_painter.begin(this);
    m_painter.save();
    // Scaling and then translating by offset/scale puts sample (x, y) at x * scale + offsetX,
    // where mapPoint puts it before rounding.
    m_painter.scale(m_scale, m_scale);
    m_painter.translate(m_offsetX / m_scale, m_offsetY / m_scale);
    if (!m_image.isNull())
        m_painter.drawImage(0, 0, m_image);
    if (paintStage && !m_image.isNull())
        paintStage(m_painter);
    if (!m_image.isNull()) {
        // A pen width of 2 / m_scale makes the frame 2 widget pixels wide at any zoom, and its
        // corner sits one widget pixel up and left of the picture.
        m_painter.setPen(viewPen(Qt::black, 2 / m_scale));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(-1 / m_scale, -1 / m_scale, m_picWidth, m_picHeight));
    }
    if (paintOverPicture && m_displayMode == HeatMapMode && !m_image.isNull())
        paintOverPicture(m_painter);
    // Overlays after this point are drawn in widget coordinates through mapPoint.
    m_painter.restore();

    // The CTU grid is drawn untested in all three modes; CU splits are tested against the widget
    // bounds.
    drawLines(m_layers.ctuGridLines, viewPen(Qt::black, 2), false);
    drawLines(m_layers.cuSplitLines, viewPen(Qt::black, 1), true);
    if (m_displayMode == HeatMapMode) {
        drawHighlight(m_collector.selCuRect(), 10, QColor(255, 0, 0));
    } else if (m_displayMode == PredictionMode) {
        drawLines(m_layers.puLines, viewPen(QColor(0, 200, 0), 1), true);
        drawLines(m_layers.intraTuLines, viewPen(QColor(0, 255, 0), 1, Qt::DotLine), true);
        drawHighlight(m_collector.selCuRect(), 10, QColor(255, 0, 0));
        drawHighlight(m_collector.selPuRect(), 4, QColor(255, 255, 255));
        drawIntraGroup();
        drawInterGroup();
    } else {
        drawLines(m_layers.tuSplitLines, viewPen(QColor(0, 0, 200), 1), true);
        drawLines(m_layers.tuInferredLines, viewPen(QColor(0, 0, 255), 1, Qt::DotLine), true);
        drawHighlight(m_collector.selCuRect(), 10, QColor(255, 0, 0));
        drawHighlight(m_collector.selTuRect(), 4, QColor(255, 255, 255));
        drawQpGroup();
    }
    m_painter.end();
}

void MainPaintWidget::wheelEvent(QWheelEvent* event)
{
    const double d = event->angleDelta().y();
    const double s = m_scale;
    // Zoom steps are finer up to scale 4: a 120 notch turns scale 1 into 1.3, and scale 5 into
    // 6.2.
    const double next = s <= 4 ? s + d / 400 : s + d / 100;
    // A step to zero or below is ignored, and the event is left for the parent widget.
    if (!(next > 0)) {
        event->ignore();
        return;
    }
    const QPointF p = event->position();
    // The sample under the pointer stays in place. With the pointer at 100, offset 0 and scale
    // going from 1 to 1.3, the offset becomes 100 - 130 = -30, and 100 * 1.3 - 30 = 100.
    m_offsetX = p.x() - (p.x() - m_offsetX) * next / s;
    m_offsetY = p.y() - (p.y() - m_offsetY) * next / s;
    m_scale = next;
    repaint();
    if (onViewChanged)
        onViewChanged();
}

void MainPaintWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->localPos();
    if (m_leftDown) {
        const QPoint before(roundHalfUp(m_offsetX), roundHalfUp(m_offsetY));
        m_offsetX += pos.x() - m_lastPos.x();
        m_offsetY += pos.y() - m_lastPos.y();
        m_lastPos = pos;
        // Everything drawn sits at whole pixels from the rounded offset: the
        // drawing moves along and only the strip it uncovers is painted.
        const QPoint moved = QPoint(roundHalfUp(m_offsetX), roundHalfUp(m_offsetY)) - before;
        if (!moved.isNull())
            scroll(moved.x(), moved.y(), rect()); // the scroll bars stay
        if (onViewChanged)
            onViewChanged();
    } else {
        // Converts widget to sample coordinates, truncated toward zero: pointer 25, offset 10 and
        // scale 2 give 7.
        m_mouseX = static_cast<int32_t>((pos.x() - m_offsetX) / m_scale);
        m_mouseY = static_cast<int32_t>((pos.y() - m_offsetY) / m_scale);
        m_selection.pixelText = QString::asprintf("[%d, %d]", m_mouseX, m_mouseY).toStdString();
        // Row 10 is the pixel row that fillSelectionTables writes. It is updated on its own here,
        // and only once the table has its rows.
        if (selectionTable && selectionTable->rowCount() > 10) {
            selectionTable->setNameText(10, QStringLiteral("Pixel X, Y"));
            selectionTable->setValueText(10, toQString(m_selection.pixelText));
        }
        // Hovering over a picture shown without its decoded picture asks for that picture.
        if (!m_picture && !m_image.isNull() && onPictureWanted)
            onPictureWanted();
        if (onPointerMoved)
            onPointerMoved(m_mouseX, m_mouseY);
        // Nothing drawn follows the pointer: hovering repaints nothing.
    }
}

void MainPaintWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_leftDown = true;
    m_lastPos = event->localPos();
    // A released picture keeps its drawing but answers no clicks; one shown
    // without its decoded picture answers once that comes.
    m_selected = true;
    // The selected position is the last hovered sample, not recomputed from this event.
    m_selectX = m_mouseX;
    m_selectY = m_mouseY;
    // Collects when a decoded picture is there, or when nothing is shown. An image without its
    // decoded picture waits for it, and while the picture is unreadable a click only pans.
    if (m_pictureReadable && (m_picture || m_image.isNull())) {
        m_collector.collect(
            m_picture, SelectionProbe { true, m_mouseX, m_mouseY }, m_layers, m_selection, m_statistics);
        fillSelectionTables();
    } else if (!m_picture && !m_image.isNull() && onPictureWanted) {
        m_clickPending = true;
        onPictureWanted();
    }
    repaint();
}

void MainPaintWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_leftDown = false;
    repaint();
}

void MainPaintWidget::blankSelectionTables()
{
    // Fills the selection rows first, then empties the other tables, since fill leaves a table
    // with no names as it was.
    fillSelectionTables();
    for (TableWidget* table : { sliceTable, cuTable, puTable, tuTable }) {
        if (table) {
            table->reserveRows(0);
            table->commitRows();
        }
    }
}

void MainPaintWidget::fillSelectionTables()
{
    if (selectionTable) {
        const SelectionInfo& s = m_selection;
        const std::pair<const char*, const std::string*> rows[] = {
            { "Picture size", &s.pictureSizeText },
            { "CTB addr", &s.ctbAddrText },
            { "CU size", &s.cuSizeText },
            { "CU depth", &s.cuDepthText },
            { "Prediction mode", &s.predModeText },
            { "PU size", &s.puSizeText },
            { "PU shape", &s.puShapeText },
            { "TU size", &s.tuSizeText },
            { "TU depth", &s.tuDepthText },
            { "Z-scan idx", &s.zScanText },
            { "Pixel X, Y", &s.pixelText },
        };
        // Eleven rows in a fixed order; index 10 is the pixel row that mouseMoveEvent updates.
        selectionTable->reserveRows(11);
        for (int i = 0; i < 11; ++i) {
            selectionTable->setNameText(i, QString::fromLatin1(rows[i].first));
            selectionTable->setValueText(i, toQString(*rows[i].second));
        }
        selectionTable->commitRows();
    }
    auto fill = [](TableWidget* table, const std::vector<std::string>& names,
                    const std::vector<std::string>& values, bool resizeFirst) {
        // A table with no names keeps its previous rows. values is read at each index of names, so
        // it must be at least as long.
        if (!table || names.empty())
            return;
        if (resizeFirst)
            table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        const int n = int(names.size());
        table->reserveRows(n);
        for (int i = 0; i < n; ++i) {
            table->setNameText(i, toQString(names[i]));
            table->setValueText(i, toQString(values[i]));
        }
        table->commitRows();
    };
    fill(sliceTable, m_selection.sliceNames, m_selection.sliceValues, true);
    fill(cuTable, m_selection.cuNames, m_selection.cuValues, false);
    fill(puTable, m_selection.puNames, m_selection.puValues, false);
    fill(tuTable, m_selection.tuNames, m_selection.tuValues, false);
}
