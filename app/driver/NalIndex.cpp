/*
 * Walks NAL unit headers in reading order, counting slice segments, numbering periods and
 * appending an entry at each period start, so entries rise in position, unitCount and period
 * together; the two finders search that list backward.
 */
#include "NalIndex.h"

#include "dec/NALUnit.h"

bool NalIndexScanner::scan(size_t budget, NalIndex& index)
{
    const size_t stop = scannedBytes() + budget;
    while (!m_done && scannedBytes() < stop) {
        const int64_t position = m_reader.position();
        const uint8_t* unit = nullptr;
        size_t size = 0;
        ByteStreamStats stats;
        m_done = m_reader.nextNalUnitSpan(unit, size, stats);
        if (size == 0)
            continue;
        // The header's first byte holds the type, emulation prevention or not.
        const uint32_t type = (unit[0] >> 1) & 0x3F;
        if (endsSequence(type))
            m_afterEndOfSequence = true;
        if (!isCountedVclType(type))
            continue;
        // unitCount is the number of counted segments before this one, so the stream's first slice
        // segment gets 0.
        const int32_t unitCount = m_scanCount++;
        const bool periodStart = startsPeriod(type, m_afterEndOfSequence);
        const bool firstSegment = startsPicture(unit, size);
        if (firstSegment) {
            // The stream's first picture stays in period 0, even when it is an IDR.
            if (periodStart && m_anyPicture)
                m_period++;
            m_anyPicture = true;
            m_afterEndOfSequence = false;
        }
        // Every picture that begins a period has its entry, IDR pictures in
        // a row too.
        if (periodStart && (firstSegment || m_entryPending)) {
            index.push_back({ position, unitCount, m_period });
            m_entryPending = false;
        }
        // Segments of other types from 16 to 20 leave the flag cleared, so later segments of one
        // IDR picture add no second entry.
        if (type <= 9 || type == NAL_CRA)
            m_entryPending = true;
    }
    return m_done;
}

NalIndex buildNalIndex(const uint8_t* data, size_t size)
{
    NalIndex index;
    NalIndexScanner scanner(data, size);
    // A budget one past the size keeps the loop going until the reader reports the end.
    scanner.scan(size + 1, index);
    return index;
}

const NalIndexEntry* findSeekEntry(const NalIndex& index, int32_t n)
{
    // With unitCount 0, 40 and 95 and n = 60, the backward walk stops at the entry with 40.
    for (auto entry = index.rbegin(); entry != index.rend(); ++entry) {
        if (entry->unitCount <= n)
            return &*entry;
    }
    return nullptr;
}

const NalIndexEntry* findPeriodEntry(const NalIndex& index, int32_t period)
{
    for (auto entry = index.rbegin(); entry != index.rend(); ++entry) {
        if (entry->period <= period)
            return &*entry;
    }
    return nullptr;
}
