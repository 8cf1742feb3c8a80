#pragma once
// Splits an H.265 Annex B byte stream into NAL units.
//
// Two sources: a byte range in memory (a mapped file), searched for start
// codes with memchr; or a std::istream, read byte by byte. With a stream, up
// to four bytes are held in a look-ahead, so the stream's own position runs
// ahead of the reader by lookAheadCount() bytes; whoever repositions the
// stream must call clearLookAhead(). In memory, position() reports the same
// value the stream's tellg() would: the start position before the first
// unit, then the first header byte of the unit after the last one read.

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
    explicit AnnexBReader(std::istream& stream)
        : m_stream(&stream)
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
    void clearLookAhead()
    {
        m_lookAheadCount = 0;
        m_lookAheadBytes = 0;
    }

    bool endsWithin(uint32_t n);
    uint32_t peek(uint32_t n);
    uint32_t lookAheadCount() const { return m_lookAheadCount; }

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
    // Both return false at the end of the stream.
    bool streamByte(uint8_t& byte);
    bool takeByte(uint8_t& byte);
    bool takeBytes(uint32_t n);
    bool startCodeAhead();
    // First offset at or after from where a three- or four-byte start code
    // begins (m_size when none); fourByte tells which.
    size_t findStartCode(size_t from, bool& fourByte) const;

    uint32_t m_lookAheadCount = 0;
    uint32_t m_lookAheadBytes = 0;
    std::istream* m_stream = nullptr;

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
