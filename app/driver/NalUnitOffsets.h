#pragma once
// NAL unit indexes of byte offsets in a mapped stream, counted as the
// command-line tool counts them (units the reader delivers, in file order).
// The file is scanned lazily, only as far as the offsets asked for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dec/AnnexBReader.h"

class NalUnitOffsets {
public:
    NalUnitOffsets(const uint8_t* data, size_t size);

    // Index of the unit read from byteOffset (or from the start code just
    // before it, where a unit read again after it started a picture is
    // located); -1 past the last unit.
    int64_t indexAt(int64_t byteOffset);

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    AnnexBReader m_reader;
    std::vector<int64_t> m_positions; // reader position before each unit
};
