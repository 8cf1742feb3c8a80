#pragma once
// Splits an H.265 Annex B byte stream into NAL units.
//
// Up to four bytes are held in a look-ahead, so the stream's own position runs
// ahead of the reader by lookAheadCount() bytes; whoever repositions the
// stream must call clearLookAhead().

#include <cstdint>
#include <istream>
#include <vector>

struct ByteStreamStats {
    uint32_t leadingZeroBytes = 0;
    uint32_t zeroBytes = 0;
    uint32_t startCodeBytes = 0;
    uint32_t payloadBytes = 0;
    uint32_t trailingZeroBytes = 0;
};

class AnnexBReader {
public:
    explicit AnnexBReader(std::istream& stream) : m_stream(stream) {}

    // Appends the next NAL unit's bytes; true when the stream ended meanwhile.
    bool nextNalUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats);
    void clearLookAhead() { m_lookAheadCount = 0; m_lookAheadBytes = 0; }

    bool endsWithin(uint32_t n);
    uint32_t peek(uint32_t n);
    uint32_t lookAheadCount() const { return m_lookAheadCount; }

private:
    // Both return false at the end of the stream.
    bool streamByte(uint8_t& byte);
    bool takeByte(uint8_t& byte);
    bool takeBytes(uint32_t n);
    bool startCodeAhead();

    uint32_t m_lookAheadCount = 0;
    uint32_t m_lookAheadBytes = 0;
    std::istream& m_stream;
};
