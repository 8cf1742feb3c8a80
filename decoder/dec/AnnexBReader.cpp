#include "dec/AnnexBReader.h"

#include <algorithm>
#include <cstring>

bool AnnexBReader::streamByte(uint8_t& byte)
{
    // Straight from the stream buffer: one call per byte, no system call.
    std::streambuf* buffer = m_stream ? m_stream->rdbuf() : nullptr;
    const int c = (buffer && m_stream->good()) ? buffer->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
        if (m_stream)
            m_stream->setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    byte = uint8_t(c);
    return true;
}

bool AnnexBReader::endsWithin(uint32_t n)
{
    while (m_lookAheadCount < n) {
        uint8_t byte;
        if (!streamByte(byte))
            return true;
        m_lookAheadBytes = (m_lookAheadBytes << 8) | byte;
        m_lookAheadCount++;
    }
    return false;
}

uint32_t AnnexBReader::peek(uint32_t n)
{
    endsWithin(n);
    if (m_lookAheadCount < n)
        return m_lookAheadBytes << (8 * (n - m_lookAheadCount));
    return m_lookAheadBytes >> (8 * (m_lookAheadCount - n));
}

bool AnnexBReader::takeByte(uint8_t& byte)
{
    if (m_lookAheadCount == 0)
        return streamByte(byte);
    m_lookAheadCount--;
    const uint32_t shift = 8 * m_lookAheadCount;
    byte = uint8_t(m_lookAheadBytes >> shift);
    m_lookAheadBytes &= ~(0xFFu << shift);
    return true;
}

bool AnnexBReader::takeBytes(uint32_t n)
{
    uint8_t byte;
    for (uint32_t i = 0; i < n; i++)
        if (!takeByte(byte))
            return false;
    return true;
}

// True when the next bytes are a three- or four-byte start code.
bool AnnexBReader::startCodeAhead()
{
    return (!endsWithin(3) && peek(3) == 0x000001) || (!endsWithin(4) && peek(4) == 0x00000001);
}

bool AnnexBReader::nextNalUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats)
{
    if (!m_stream) {
        const uint8_t* begin = nullptr;
        size_t size = 0;
        const bool ended = nextNalUnitSpan(begin, size, stats);
        payload.insert(payload.end(), begin, begin + size);
        stats.payloadBytes = uint32_t(payload.size());
        return ended;
    }
    uint8_t byte;
    bool ended = false;
    [&] {
        while (!startCodeAhead()) {
            if (!takeByte(byte)) {
                ended = true;
                return;
            }
            stats.leadingZeroBytes++;
        }
        if (peek(3) != 0x000001) {
            if (!takeByte(byte)) {
                ended = true;
                return;
            }
            stats.zeroBytes++;
        }
        if (!takeBytes(3)) {
            ended = true;
            return;
        }
        stats.startCodeBytes += 3;

        while (endsWithin(3) || peek(3) > 2) {
            if (!takeByte(byte)) {
                ended = true;
                return;
            }
            payload.push_back(byte);
        }
        while (!startCodeAhead()) {
            if (!takeByte(byte)) {
                ended = true;
                return;
            }
            stats.trailingZeroBytes++;
        }
    }();
    stats.payloadBytes = uint32_t(payload.size());
    return ended;
}

// Memory source: the same splitting as the byte loop above, with the bytes
// between start codes skipped by memchr.

size_t AnnexBReader::findStartCode(size_t from, bool& fourByte) const
{
    fourByte = false;
    size_t i = from + 2;
    while (i < m_size) {
        const void* hit = memchr(m_data + i, 0x01, m_size - i);
        if (!hit)
            break;
        i = size_t(static_cast<const uint8_t*>(hit) - m_data);
        if (m_data[i - 1] == 0 && m_data[i - 2] == 0) {
            const size_t three = i - 2;
            fourByte = three > from && m_data[three - 1] == 0;
            return fourByte ? three - 1 : three;
        }
        i++;
    }
    return m_size;
}

namespace {

// First offset at or after from where 00 00 0x (x <= 2) begins, size when none.
size_t findPayloadEnd(const uint8_t* data, size_t size, size_t from)
{
    size_t i = from;
    while (i + 2 < size) {
        const void* hit = memchr(data + i, 0x00, size - 2 - i);
        if (!hit)
            break;
        i = size_t(static_cast<const uint8_t*>(hit) - data);
        if (data[i + 1] == 0 && data[i + 2] <= 2)
            return i;
        i += data[i + 1] == 0 ? 1 : 2;
    }
    return size;
}

} // namespace

bool AnnexBReader::nextNalUnitSpan(const uint8_t*& begin, size_t& size, ByteStreamStats& stats)
{
    begin = m_data + m_cursor;
    size = 0;
    if (m_ended)
        return true;
    auto finish = [&](size_t consumedTo) {
        stats.payloadBytes = uint32_t(size);
        m_cursor = consumedTo;
        m_ended = true;
        return true;
    };

    bool fourByte = false;
    const size_t start = findStartCode(m_cursor, fourByte);
    stats.leadingZeroBytes += uint32_t(start - m_cursor);
    if (start == m_size)
        return finish(m_size);
    stats.zeroBytes += fourByte ? 1 : 0;
    stats.startCodeBytes += 3;

    const size_t first = start + (fourByte ? 4 : 3);
    const size_t end = findPayloadEnd(m_data, m_size, first);
    begin = m_data + first;
    size = end - first;
    if (end == m_size)
        return finish(m_size);

    const size_t next = findStartCode(end, fourByte);
    stats.trailingZeroBytes += uint32_t(next - end);
    if (next == m_size)
        return finish(m_size);
    stats.payloadBytes = uint32_t(size);
    m_cursor = next;
    m_reported = next + (fourByte ? 4 : 3);
    return false;
}

void AnnexBReader::seek(size_t offset)
{
    m_cursor = std::min(offset, m_size);
    m_reported = m_cursor;
    m_ended = false;
}
