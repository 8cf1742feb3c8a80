#pragma once
// Splits an H.265 Annex B byte stream into NAL units.
//
// Two sources: a byte range in memory (a mapped file), or a std::istream read
// in growing blocks; both are searched for start codes with memchr. With a
// stream, the next unit's start code (three or four bytes) is held in a
// look-ahead, so the stream's own position runs ahead of the reader by
// lookAheadCount() bytes: tellg() is the first header byte of the next unit.
// Bytes read past that are handed back with a seek; a stream that cannot
// seek keeps them in the look-ahead instead. Whoever repositions the stream
// must call clearLookAhead(). In memory, position() reports the same value
// the stream's tellg() would: the start position before the first unit, then
// the first header byte of the unit after the last one read.

#include <cstddef>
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
    // firstBlock: bytes asked of the stream at a time at first (grows with
    // the units read).
    explicit AnnexBReader(std::istream& stream, size_t firstBlock = 16384)
        : m_stream(&stream)
        , m_firstBlock(firstBlock ? firstBlock : 1)
    {
    }
    // The range must outlive the reader.
    AnnexBReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    // Appends the next NAL unit's bytes; true when the stream ended meanwhile.
    bool nextNalUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats);
    void clearLookAhead() { m_held.clear(); }
    uint32_t lookAheadCount() const { return uint32_t(m_held.size()); }

    // Memory source only.
    // The next unit's bytes without copying them (empty for an empty unit);
    // true when the range ended meanwhile.
    bool nextNalUnitSpan(const uint8_t*& begin, size_t& size, ByteStreamStats& stats);
    // What tellg() would report; -1 once the range has ended, as a failed
    // stream does.
    int64_t position() const { return m_ended ? -1 : int64_t(m_reported); }
    bool ended() const { return m_ended; }
    // Continues reading at offset (clamped to the range), as seekg() followed
    // by clearLookAhead() does.
    void seek(size_t offset);
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    bool nextStreamUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats);
    // Appends up to n stream bytes to m_held; false when the stream ended
    // (its state is set only once a unit runs into the end).
    bool readMore(size_t n);

    std::istream* m_stream = nullptr;
    size_t m_firstBlock = 0;
    size_t m_block = 0; // current request size
    std::vector<uint8_t> m_held; // read from the stream, not yet consumed
    bool m_canSeek = true;

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_cursor = 0; // next byte not yet consumed
    size_t m_reported = 0; // position()
    bool m_ended = false;
};

// The non-empty NAL units of a byte stream in order (empty units, two start
// codes in a row, are passed over).
class NalUnitSequence {
public:
    explicit NalUnitSequence(AnnexBReader& reader)
        : m_reader(reader)
    {
    }
    // Replaces payload with the next unit's bytes; false when none is left.
    bool next(std::vector<uint8_t>& payload)
    {
        while (!m_ended) {
            payload.clear();
            ByteStreamStats stats;
            m_ended = m_reader.nextNalUnit(payload, stats);
            if (!payload.empty())
                return true;
        }
        return false;
    }

private:
    AnnexBReader& m_reader;
    bool m_ended = false;
};
