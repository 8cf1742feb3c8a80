#pragma once
// Sample bytes of picture planes and the decoded picture hashes over them
// (MD5, CRC, checksum), as the decoded picture hash SEI message defines them.

#include <cstdint>
#include <vector>

#include "common/SEIMessages.h"
#include "common/TypeDef.h"

// Appends the samples of a width x height region row by row: one byte per
// sample, or two (little-endian) when wide.
void appendPlaneBytes(std::vector<uint8_t>& out, const Pel* origin, int stride, int width, int height, bool wide);

// Hash of a whole plane of the given bit depth, most significant byte first
// (16 bytes MD5, 2 CRC, 4 checksum; empty for HASHTYPE_NONE).
std::vector<uint8_t> planeHash(HashType method, const Pel* origin, int stride, int width, int height, int bitDepth);
