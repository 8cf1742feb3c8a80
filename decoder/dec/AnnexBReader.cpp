#include "dec/AnnexBReader.h"

#include <algorithm>
#include <cstring>

namespace {

// First offset at or after from where a three- or four-byte start code
// begins (size when none); fourByte tells which.
size_t findStartCode(const uint8_t* data, size_t size, size_t from, bool& fourByte)
{
    fourByte = false;
    size_t i = from + 2;
    while (i < size) {
        const void* hit = memchr(data + i, 0x01, size - i);
        if (!hit)
            break;
        i = size_t(static_cast<const uint8_t*>(hit) - data);
        if (data[i - 1] == 0 && data[i - 2] == 0) {
            const size_t three = i - 2;
            fourByte = three > from && data[three - 1] == 0;
            return fourByte ? three - 1 : three;
        }
        i++;
    }
    return size;
}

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

// Where the unit after from lies; a field equal to size was not found.
struct UnitBounds {
    size_t start = 0; // its start code
    bool fourByte = false;
    size_t first = 0; // its payload [first, end)
    size_t end = 0;
    size_t next = 0; // the following start code
    bool nextFourByte = false;
};

UnitBounds findUnit(const uint8_t* data, size_t size, size_t from)
{
    UnitBounds unit;
    unit.start = findStartCode(data, size, from, unit.fourByte);
    unit.first = unit.end = unit.next = size;
    if (unit.start == size)
        return unit;
    unit.first = unit.start + (unit.fourByte ? 4 : 3);
    unit.end = findPayloadEnd(data, size, unit.first);
    if (unit.end < size)
        unit.next = findStartCode(data, size, unit.end, unit.nextFourByte);
    return unit;
}

// Counts a unit found from `from`; all of it when it ends the data.
void countUnit(const UnitBounds& unit, size_t from, size_t size, ByteStreamStats& stats)
{
    stats.leadingZeroBytes += uint32_t(unit.start - from);
    stats.payloadBytes = 0;
    if (unit.start == size)
        return;
    stats.zeroBytes += unit.fourByte ? 1 : 0;
    stats.startCodeBytes += 3;
    stats.payloadBytes = uint32_t(unit.end - unit.first);
    if (unit.end < size)
        stats.trailingZeroBytes += uint32_t(unit.next - unit.end);
}

} // namespace

bool AnnexBReader::nextNalUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats)
{
    if (m_stream)
        return nextStreamUnit(payload, stats);
    const uint8_t* begin = nullptr;
    size_t size = 0;
    const bool ended = nextNalUnitSpan(begin, size, stats);
    payload.insert(payload.end(), begin, begin + size);
    stats.payloadBytes = uint32_t(payload.size());
    return ended;
}

bool AnnexBReader::readMore(size_t n)
{
    if (!m_stream->good())
        return false;
    const size_t held = m_held.size();
    // Exactly what is asked (resize alone may double the capacity).
    if (m_held.capacity() < held + n)
        m_held.reserve(held + n);
    m_held.resize(held + n);
    const std::streamsize got
        = m_stream->rdbuf()->sgetn(reinterpret_cast<char*>(m_held.data() + held), std::streamsize(n));
    const size_t count = size_t(std::max<std::streamsize>(got, 0));
    m_held.resize(held + count);
    return count == n;
}

// The held bytes and what follows are searched as one range; while the unit
// after the next start code is not found, the range grows by a block twice
// the size of the last.
bool AnnexBReader::nextStreamUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats)
{
    if (m_block < m_firstBlock)
        m_block = m_firstBlock;
    size_t block = m_block;
    bool more = true;
    UnitBounds unit;
    for (;;) {
        unit = findUnit(m_held.data(), m_held.size(), 0);
        if (unit.next < m_held.size() || !more)
            break;
        more = readMore(block);
        block = std::min<size_t>(block * 2, size_t(1) << 24);
    }
    const size_t size = m_held.size();
    countUnit(unit, 0, size, stats);
    if (unit.first < size)
        payload.insert(
            payload.end(), m_held.begin() + ptrdiff_t(unit.first), m_held.begin() + ptrdiff_t(unit.end));
    stats.payloadBytes = uint32_t(payload.size());
    if (unit.next == size) {
        m_held.clear();
        if (m_stream->good())
            m_stream->setstate(std::ios::eofbit | std::ios::failbit);
        return true;
    }
    // The next request starts from the size of this unit.
    m_block = std::max(m_firstBlock, std::min<size_t>(unit.next, size_t(1) << 24));

    // Keep the next start code; hand the rest back to the stream.
    const size_t keepEnd = unit.next + (unit.nextFourByte ? 4 : 3);
    if (m_canSeek && keepEnd < size) {
        const std::streamoff back = std::streamoff(size - keepEnd);
        if (m_stream->rdbuf()->pubseekoff(-back, std::ios::cur, std::ios::in) == std::streampos(-1))
            m_canSeek = false;
        else
            m_held.resize(keepEnd);
    }
    m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(unit.next));
    return false;
}

bool AnnexBReader::nextNalUnitSpan(const uint8_t*& begin, size_t& size, ByteStreamStats& stats)
{
    begin = m_data + m_cursor;
    size = 0;
    if (m_ended)
        return true;
    const UnitBounds unit = findUnit(m_data, m_size, m_cursor);
    countUnit(unit, m_cursor, m_size, stats);
    if (unit.first < m_size) {
        begin = m_data + unit.first;
        size = unit.end - unit.first;
    }
    if (unit.next == m_size) {
        m_cursor = m_size;
        m_ended = true;
        return true;
    }
    m_cursor = unit.next;
    m_reported = unit.next + (unit.nextFourByte ? 4 : 3);
    return false;
}

void AnnexBReader::seek(size_t offset)
{
    m_cursor = std::min(offset, m_size);
    m_reported = m_cursor;
    m_ended = false;
}
