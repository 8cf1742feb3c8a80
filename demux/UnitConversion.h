#pragma once
// Byte-level conversions of a container's HEVC data to Annex B: the NAL
// units of an hvcC sample description, and samples whose units carry big-
// endian length prefixes instead of start codes. Toolkit- and library-free.

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the parameter set units of an hvcC record, each after a start code,
// and returns the size of the length prefixes in samples (1, 2 or 4); 0 when
// the record is malformed (nothing appended).
int appendHvccParameterSets(const uint8_t* record, size_t size, std::vector<uint8_t>& out);

// Appends the units of a length-prefixed sample, each after a start code.
// False when a length runs past the sample (the units before it are kept).
bool appendLengthPrefixedUnits(const uint8_t* sample, size_t size, int lengthSize, std::vector<uint8_t>& out);

// Whether the bytes begin with a start code, after any zero bytes.
bool startsWithStartCode(const uint8_t* data, size_t size);
