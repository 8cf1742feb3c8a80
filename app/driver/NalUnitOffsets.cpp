/*
 * Records the reader position before each nonempty unit, reading only until a recorded position
 * passes the asked offset, and answers by binary search over those positions.
 */
#include "NalUnitOffsets.h"

#include <algorithm>

#include "NalUnitReading.h"

NalUnitOffsets::NalUnitOffsets(const uint8_t* data, size_t size)
    : m_data(data)
    , m_size(size)
    , m_reader(data, size)
{
}

int64_t NalUnitOffsets::indexAt(int64_t byteOffset)
{
    if (byteOffset < 0)
        return -1;
    // Units lie at least five bytes apart: three bytes on still fall in the same unit.
    const int64_t limit = byteOffset + 3;
    while ((m_positions.empty() || m_positions.back() <= limit) && !m_reader.ended()) {
        const int64_t position = m_reader.position();
        InputNALUnit nal;
        if (readNalUnit(m_reader, nal))
            m_positions.push_back(position);
    }
    // With positions 0, 120 and 300 and byteOffset 118, limit 121 makes upper_bound land on 300,
    // giving index 1.
    const auto after = std::upper_bound(m_positions.begin(), m_positions.end(), limit);
    if (after == m_positions.begin())
        return -1;
    if (after == m_positions.end() && m_reader.ended() && byteOffset >= int64_t(m_size))
        return -1;
    return int64_t(after - m_positions.begin()) - 1;
}
