#pragma once
// MSB-first bit reader over one NAL unit's bytes (its RBSP after conversion).
// Reads past the end of the payload yield zero bits and never touch memory
// outside it.

#include <cstdint>
#include <vector>

class TComInputBitstream {
public:
    TComInputBitstream() = default;
    virtual ~TComInputBitstream() = default;
    TComInputBitstream(const TComInputBitstream&) = default;
    TComInputBitstream& operator=(const TComInputBitstream&) = default;

    std::vector<uint8_t>& payload() { return m_payload; }
    const std::vector<uint8_t>& payload() const { return m_payload; }
    std::vector<uint32_t>& epbPositions() { return m_epbPositions; }
    const std::vector<uint32_t>& epbPositions() const { return m_epbPositions; }

    uint32_t readBits(uint32_t n);
    uint32_t peekBits(uint32_t n);
    uint32_t bitsLeft() const { return 8 * uint32_t(m_payload.size() - m_readIndex) + m_heldBitCount; }
    uint32_t bitsToByteBoundary() const { return m_heldBitCount % 8; }
    uint32_t skipToByteBoundary();
    uint32_t readAlignment();
    TComInputBitstream* takeSubstream(uint32_t numBits);
    uint32_t bytePosition() const { return m_readIndex; }
    // Moves the reader forward to the given byte (as if its bytes had been
    // read); a position at or before the current one changes nothing. A
    // reader that decodes bytes on its own reports here how far it got.
    void seekToByte(uint32_t position)
    {
        if (position > m_payload.size())
            position = uint32_t(m_payload.size());
        if (position <= m_readIndex)
            return;
        m_bitsRead += 8 * (position - m_readIndex);
        m_readIndex = position;
        m_heldBitCount = 0;
    }
    uint32_t bitsRead() const { return m_bitsRead; }
    void rewind();

private:
    std::vector<uint8_t> m_payload;
    std::vector<uint32_t> m_epbPositions;
    uint32_t m_readIndex = 0;
    uint32_t m_heldBitCount = 0;
    uint8_t m_heldBits = 0;
    uint32_t m_bitsRead = 0;
};
