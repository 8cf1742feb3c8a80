#pragma once
// Where a syntax element lies in its unit's stored bytes (emulation
// prevention bytes included) and which element a stored bit belongs to: the
// mapping between the syntax tree and the hex view.

#include <cstdint>
#include <vector>

#include "common/SyntaxRecord.h"

// Positions of the emulation prevention bytes in a unit's stored bytes.
std::vector<uint32_t> emulationPreventionPositions(const std::vector<uint8_t>& stored);

// Stored bits [begin, end) an element covers; an emulation prevention byte
// inside the element lies within the span.
struct StoredSpan {
    uint32_t begin = 0;
    uint32_t end = 0;
};
StoredSpan storedSpan(const SyntaxBits& bits, const std::vector<uint32_t>& epbPositions);

// The row whose span holds the stored bit (the innermost, that is the last
// such row), or -1; rows without bits never match.
int rowAtStoredBit(const SyntaxRecord& record, uint32_t storedBit, const std::vector<uint32_t>& epbPositions);
