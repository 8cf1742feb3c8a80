#pragma once
// Random-access entry points of an opened bitstream: the first IDR or BLA
// slice segment of the file and of every IDR/BLA run that follows other slices.

#include <cstdint>
#include <istream>
#include <vector>

struct NalIndexEntry {
    std::streamoff streamPosition = 0; // the unit's first header byte
    int32_t unitCount = 0;             // counted slice segments before it
};

using NalIndex = std::vector<NalIndexEntry>;

class AnnexBReader;

// Slice segment types that the index counts: 0..9 and 16..21.
inline bool isCountedVclType(uint32_t type) { return type <= 9 || (type >= 16 && type <= 21); }

// Scans the whole stream from its current position, reading NAL unit headers
// only, and returns the entries. Leaves the stream at its end.
NalIndex buildNalIndex(std::istream& stream, AnnexBReader& reader);

// The entry a backward seek to picture number n starts from: the last entry
// whose unitCount is at most n, or none.
const NalIndexEntry* findSeekEntry(const NalIndex& index, int32_t n);
