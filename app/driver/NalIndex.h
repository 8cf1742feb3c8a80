#pragma once
// Random-access entry points of an opened bitstream: the first slice segment
// of every picture that begins a period (IDR and BLA pictures, CRA pictures
// after an end of sequence; see startsPeriod).
// Built from NAL unit headers alone over a byte range in memory, all at once
// or in steps (so that a background thread can report progress).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PictureKey.h"
#include "dec/AnnexBReader.h"

struct NalIndexEntry {
    int64_t streamPosition = 0; // the unit's first header byte
    int32_t unitCount = 0; // counted slice segments before it
    int32_t period = 0; // period starts before it but the stream's first picture (see startsPeriod)
};

using NalIndex = std::vector<NalIndexEntry>;

// Slice segment types that the index counts: 0..9 and 16..21.
inline bool isCountedVclType(uint32_t type) { return type <= 9 || (type >= 16 && type <= 21); }

// Scans a byte range from its start, a step at a time.
class NalIndexScanner {
public:
    NalIndexScanner(const uint8_t* data, size_t size)
        : m_reader(data, size)
    {
    }

    // Reads units until at least budget more bytes are passed or the range
    // ends, appending the entries found to index. True once the range ended.
    bool scan(size_t budget, NalIndex& index);
    bool done() const { return m_reader.ended(); }
    // Bytes passed so far, and the counted slice segments among them.
    size_t scannedBytes() const { return m_done ? m_reader.size() : size_t(m_reader.position()); }
    int32_t scannedUnits() const { return m_scanCount; }
    // The period of the last picture passed (see pictureStartsPeriod).
    int32_t scannedPeriod() const { return m_period; }

private:
    AnnexBReader m_reader;
    int32_t m_scanCount = 0;
    int32_t m_period = 0;
    bool m_anyPicture = false;
    bool m_afterEndOfSequence = false;
    bool m_entryPending = true;
    bool m_done = false;
};

// Periods number the stretches of a stream whose POCs count afresh: each
// IDR or BLA picture but the stream's first begins the next one. The first
// slice segment of a picture (its first payload byte's top bit) decides.
inline bool startsPicture(const uint8_t* unit, size_t size)
{
    return size > 2 && isCountedVclType((unit[0] >> 1) & 0x3F) && (unit[2] & 0x80);
}

// The whole range at once.
NalIndex buildNalIndex(const uint8_t* data, size_t size);

// The entry a backward seek to picture number n starts from: the last entry
// whose unitCount is at most n, or none.
const NalIndexEntry* findSeekEntry(const NalIndex& index, int32_t n);
// The entry a seek to a picture of the period starts from: the last entry of
// a period at most this one, or none.
const NalIndexEntry* findPeriodEntry(const NalIndex& index, int32_t period);
