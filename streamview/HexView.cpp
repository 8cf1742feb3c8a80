/*
 * Draws a unit's bytes in 16-byte rows with offset, hex and ASCII columns; the vertical scroll
 * value is the first visible row. Positions are stored bits: setHighlight takes a bit range and
 * scrolls it into view, and paintEvent shades the covered part of each byte's two digits. bitAt
 * maps a point back to the bit where the digit under it starts, which mousePressEvent emits.
 * digitRect is the geometry that painting and hit testing share.
 */
#include "streamview/HexView.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kBytesPerRow = 16;
constexpr int kOffsetChars = 10; // "0000001234" then a gap
} // namespace

HexView::HexView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(font());
    m_charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    m_lineHeight = metrics.height();
    // Minimum width: 10 offset chars, a 2-char gap, 3 chars per hex byte, 2 more, 16 ASCII chars,
    // plus 24 pixels of margin.
    setMinimumWidth(m_charWidth * (kOffsetChars + 2 + kBytesPerRow * 3 + 2 + kBytesPerRow) + 24);
}

void HexView::setBytes(std::vector<uint8_t> bytes, uint64_t fileOffset)
{
    m_bytes = std::move(bytes);
    m_fileOffset = fileOffset;
    // New bytes clear the highlight and scroll back to the top row.
    m_begin = m_end = 0;
    verticalScrollBar()->setValue(0);
    xUpdateScrollBar();
    viewport()->update();
}

void HexView::setHighlight(uint32_t begin, uint32_t end)
{
    m_begin = begin;
    m_end = end;
    if (end > begin) {
        // Converts bits to a row: bit 300 is in byte 37, which is row 2.
        const int row = int(begin / 8 / kBytesPerRow);
        QScrollBar* bar = verticalScrollBar();
        const int visible = std::max(1, viewport()->height() / m_lineHeight);
        // Scrolls only when the row is outside the visible rows, and then places it about half a
        // page down.
        if (row < bar->value() || row >= bar->value() + visible)
            bar->setValue(std::max(0, row - visible / 2));
    }
    viewport()->update();
}

// Three characters per byte (two digits and a space), plus one more after the eighth byte; byte 9
// starts at 10 + 2 + 27 + 1 = 40 characters.
int HexView::xHexColumn(int i) const { return m_charWidth * (kOffsetChars + 2 + i * 3 + (i >= 8 ? 1 : 0)); }

QRect HexView::digitRect(uint32_t byte, int nibble) const
{
    // The row is relative to the first visible row, so rows above the view get a negative y.
    const int row = int(byte / kBytesPerRow) - verticalScrollBar()->value();
    const int x = 4 + xHexColumn(int(byte % kBytesPerRow)) + nibble * m_charWidth;
    return QRect(x, row * m_lineHeight, m_charWidth, m_lineHeight);
}

int64_t HexView::bitAt(const QPoint& point) const
{
    if (point.y() < 0)
        return -1;
    const int row = point.y() / m_lineHeight + verticalScrollBar()->value();
    for (int i = 0; i < kBytesPerRow; i++) {
        const uint32_t byte = uint32_t(row * kBytesPerRow + i);
        if (byte >= m_bytes.size())
            break;
        // Returns the bit where the digit starts, so byte 5's low digit gives 44; a point over the
        // offset or ASCII columns, or past the last byte, gives -1.
        for (int nibble = 0; nibble < 2; nibble++) {
            if (digitRect(byte, nibble).contains(point))
                return int64_t(byte) * 8 + nibble * 4;
        }
    }
    return -1;
}

void HexView::xUpdateScrollBar()
{
    const int rows = int((m_bytes.size() + kBytesPerRow - 1) / kBytesPerRow);
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    // The range lets the last row reach the bottom of the viewport and no further.
    verticalScrollBar()->setRange(0, std::max(0, rows - visible));
    verticalScrollBar()->setPageStep(visible);
}

void HexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    xUpdateScrollBar();
}

void HexView::mousePressEvent(QMouseEvent* event)
{
    const int64_t bit = bitAt(event->pos());
    if (bit >= 0)
        emit bitClicked(uint32_t(bit));
}

void HexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setFont(font());
    const int first = verticalScrollBar()->value();
    // One row more than fits is drawn, so a partly visible row at the bottom is filled.
    const int visible = viewport()->height() / m_lineHeight + 1;
    const QColor highlight(255, 200, 80);
    for (int row = first; row < first + visible; row++) {
        const uint32_t start = uint32_t(row) * kBytesPerRow;
        if (start >= m_bytes.size())
            break;
        const int y = (row - first) * m_lineHeight;
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        // Offsets are file offsets: the row start plus m_fileOffset, as 10 hex digits.
        painter.drawText(4, y, m_charWidth * kOffsetChars, m_lineHeight, Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("%1").arg(m_fileOffset + start, kOffsetChars, 16, QLatin1Char('0')));
        QString ascii;
        for (int i = 0; i < kBytesPerRow && start + uint32_t(i) < m_bytes.size(); i++) {
            const uint32_t byte = start + uint32_t(i);
            const uint8_t value = m_bytes[byte];
            // Highlight each covered bit as a slice of its byte's two digits.
            const uint32_t from = std::max(m_begin, byte * 8), to = std::min(m_end, byte * 8 + 8);
            // from and to clip the highlight to this byte; for a highlight of bits 12 to 20, byte
            // 1 gets bits 12 to 16, which shades only its low digit.
            if (to > from) {
                const QRect high = digitRect(byte, 0);
                const double bitWidth = m_charWidth * 2 / 8.0;
                painter.fillRect(
                    QRectF(high.x() + (from - byte * 8) * bitWidth, y, (to - from) * bitWidth, m_lineHeight),
                    highlight);
            }
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(digitRect(byte, 0).united(digitRect(byte, 1)), Qt::AlignCenter,
                QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')));
            // Bytes outside printable ASCII (32 to 126) show as a dot.
            ascii += value >= 32 && value < 127 ? QChar(value) : QChar('.');
        }
        painter.drawText(4 + xHexColumn(kBytesPerRow) + m_charWidth, y, m_charWidth * (kBytesPerRow + 1),
            m_lineHeight, Qt::AlignLeft | Qt::AlignVCenter, ascii);
    }
}
