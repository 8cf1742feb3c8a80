/*
 * Maps syntax elements onto the stored bytes of a unit, where emulation prevention bytes sit
 * between payload bits. emulationPreventionPositions finds those bytes once per unit. storedSpan
 * then steps over them while walking an element's bit length, and rowAtStoredBit tests every row's
 * span against one stored bit.
 */
#include "streaminfo/BitSpan.h"

#include <algorithm>

std::vector<uint32_t> emulationPreventionPositions(const std::vector<uint8_t>& stored)
{
    std::vector<uint32_t> positions;
    uint32_t zeros = 0;
    for (uint32_t i = 0; i < stored.size(); i++) {
        // A 3 after two or more zero bytes is taken as an emulation prevention byte. For 00 00 03
        // 01 that is position 2.
        if (zeros >= 2 && stored[i] == 3) {
            positions.push_back(i);
            // The zero run restarts after a prevention byte, so in 00 00 03 00 00 03 both 3s are
            // found.
            zeros = 0;
        } else {
            zeros = stored[i] == 0 ? zeros + 1 : 0;
        }
    }
    return positions;
}

StoredSpan storedSpan(const SyntaxBits& bits, const std::vector<uint32_t>& epbPositions)
{
    StoredSpan span { bits.offset, bits.offset };
    uint32_t remaining = bits.length;
    uint32_t position = bits.offset;
    while (remaining > 0) {
        const uint32_t byte = position / 8;
        bool skipped = false;
        for (uint32_t epb : epbPositions) {
            // A prevention byte is skipped only when the walk reaches its first bit. For offset 8,
            // length 16 and a prevention byte at byte 2, the walk takes bits 8..15, skips 16..23
            // and takes 24..31, giving the span [8, 32).
            if (epb == byte && position % 8 == 0) {
                skipped = true;
                break;
            }
        }
        if (skipped) {
            position += 8;
            continue;
        }
        // Bits are taken at most up to the next byte boundary, so each prevention byte is checked
        // at the start of its byte.
        const uint32_t take = std::min(remaining, 8 - position % 8);
        position += take;
        remaining -= take;
    }
    span.end = position;
    return span;
}

int rowAtStoredBit(const SyntaxRecord& record, uint32_t storedBit, const std::vector<uint32_t>& epbPositions)
{
    int found = -1;
    for (size_t i = 0; i < record.size(); i++) {
        const SyntaxBits& bits = record.bits(i);
        if (bits.length == 0)
            continue;
        const StoredSpan span = storedSpan(bits, epbPositions);
        // A later matching row overwrites an earlier one, so the last row that covers the bit is
        // returned.
        if (storedBit >= span.begin && storedBit < span.end)
            found = int(i);
    }
    return found;
}
