#pragma once
// A unit's stored bytes in rows of 16 (offset, hex, ASCII) with a highlighted
// bit range; a click reports the stored bit under the mouse, a hex digit
// standing for four bits.

#include <QAbstractScrollArea>

#include <cstdint>
#include <vector>

class HexView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit HexView(QWidget* parent = nullptr);

    void setBytes(std::vector<uint8_t> bytes, uint64_t fileOffset);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    // Highlights stored bits [begin, end) and scrolls them into view; an empty range clears it.
    void setHighlight(uint32_t begin, uint32_t end);
    uint32_t highlightBegin() const { return m_begin; }
    uint32_t highlightEnd() const { return m_end; }

    // The first stored bit of the hex digit at a viewport point, or -1.
    int64_t bitAt(const QPoint& point) const;
    // The viewport rectangle of a hex digit (byte, 0 high / 1 low nibble).
    QRect digitRect(uint32_t byte, int nibble) const;

signals:
    void bitClicked(uint32_t storedBit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void xUpdateScrollBar();
    int xHexColumn(int i) const; // x of byte i's first digit within a row

    std::vector<uint8_t> m_bytes;
    uint64_t m_fileOffset = 0;
    uint32_t m_begin = 0, m_end = 0;
    int m_charWidth = 8, m_lineHeight = 16;
};
