/*
 * Makes deterministic damaged copies of a byte stream. nalUnitSpans splits the bytes at 0 0 1
 * start codes, sliceUnits keeps the VCL units long enough to damage, and sliceDataPosition picks a
 * byte in the back half of one of them. makeMutant seeds one mt19937 and applies a single kind of
 * damage, naming its parameters and flagging whether the damage lies in slice data. All draws come
 * from that generator in a fixed order, so reordering them changes every seed's mutant.
 */
#include "Mutants.h"

#include <random>

std::vector<NalUnitSpan> nalUnitSpans(const std::vector<uint8_t>& bytes)
{
    std::vector<NalUnitSpan> units;
    // The bound keeps bytes[i + 3], the header byte read below, inside the stream.
    for (size_t i = 0; i + 3 < bytes.size(); i++) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        // A zero just before the start code makes it a four-byte start code, so the span and the
        // previous unit's end both move back one byte.
        const size_t start = i > 0 && bytes[i - 1] == 0 ? i - 1 : i;
        if (!units.empty())
            units.back().end = start;
        NalUnitSpan span;
        span.start = start;
        span.payload = i + 3;
        // The last unit keeps this end, the end of the stream.
        span.end = bytes.size();
        // The type is bits 1 to 6 of the first header byte: 0x48 gives 36.
        span.type = (bytes[i + 3] >> 1) & 0x3f;
        units.push_back(span);
        // With the loop's increment, scanning resumes at the header byte, so the start code's own
        // bytes are not matched again.
        i += 2;
    }
    return units;
}

namespace {

// Slice NAL units long enough to damage their data (header bytes excluded).
std::vector<NalUnitSpan> sliceUnits(const std::vector<NalUnitSpan>& units)
{
    std::vector<NalUnitSpan> slices;
    for (const NalUnitSpan& unit : units) {
        // Types below 32 are VCL units; with 32 payload bytes the back half has at least 16 bytes,
        // more than any reserve used here.
        if (unit.type < 32 && unit.end - unit.payload >= 32)
            slices.push_back(unit);
    }
    return slices;
}

// A position in the back half of a slice NAL unit: slice data, past any header.
size_t sliceDataPosition(const NalUnitSpan& unit, std::mt19937& random, size_t reserve)
{
    const size_t half = (unit.end - unit.payload) / 2;
    const size_t room = half > reserve ? half - reserve : 1;
    // The position stays at least reserve + 1 bytes before the end. With 40 payload bytes and
    // reserve 8, half is 20 and room is 12, so the position lies between payload + 20 and payload
    // + 31.
    return unit.payload + half + random() % room;
}

} // namespace

Mutant makeMutant(
    const std::vector<uint8_t>& original, const std::vector<uint8_t>& donor, MutationKind kind, uint32_t seed)
{
    std::mt19937 random(seed);
    Mutant mutant;
    mutant.bytes = original;
    const std::vector<NalUnitSpan> units = nalUnitSpans(original);
    const std::vector<NalUnitSpan> slices = sliceUnits(units);
    // With no start code the copy comes back unchanged, with an empty name and breaksSliceData
    // false.
    if (units.empty() || original.empty())
        return mutant;

    switch (kind) {
    case MutationKind::BitFlips: {
        // One to eight flips land anywhere, headers and start codes included, so they are not
        // flagged as slice-data damage. Two flips of the same bit cancel.
        const int flips = 1 + int(random() % 8);
        mutant.name = "flips";
        for (int i = 0; i < flips; i++) {
            const size_t position = random() % original.size();
            const int bit = int(random() % 8);
            mutant.bytes[position] ^= uint8_t(1u << bit);
            mutant.name += "@" + std::to_string(position) + "." + std::to_string(bit);
        }
        break;
    }
    case MutationKind::ByteRun: {
        if (slices.empty())
            break;
        const NalUnitSpan& unit = slices[random() % slices.size()];
        // The run is 8 to 64 bytes long, but the loop below stops at the unit's end, so the name
        // may give more bytes than were changed.
        const size_t length = 8 + random() % 57;
        const size_t position = sliceDataPosition(unit, random, 0);
        // Non-zero bytes: no start code and no emulation prevention byte appear.
        for (size_t i = position; i < position + length && i < unit.end; i++)
            mutant.bytes[i] = uint8_t(1 + random() % 255);
        mutant.name = "run@" + std::to_string(position) + "+" + std::to_string(length);
        mutant.breaksSliceData = true;
        break;
    }
    case MutationKind::Truncation: {
        if (slices.empty())
            break;
        const NalUnitSpan& unit = slices[random() % slices.size()];
        const size_t cut = sliceDataPosition(unit, random, 8);
        // Everything from the cut on is gone, later NAL units included.
        mutant.bytes.resize(cut);
        mutant.name = "cut@" + std::to_string(cut);
        mutant.breaksSliceData = true;
        break;
    }
    case MutationKind::Splice: {
        const std::vector<NalUnitSpan> donorUnits = nalUnitSpans(donor);
        if (donorUnits.empty())
            break;
        const size_t first = random() % donorUnits.size();
        const size_t count = 1 + random() % 4;
        // One to four consecutive donor units are taken, clipped at the donor's last unit; last is
        // inclusive, as in the name.
        const size_t last = std::min(first + count, donorUnits.size()) - 1;
        // Insertion happens at a unit's start code, so the spliced units sit at a NAL unit
        // boundary.
        const size_t at = units[random() % units.size()].start;
        mutant.bytes.insert(mutant.bytes.begin() + long(at), donor.begin() + long(donorUnits[first].start),
            donor.begin() + long(donorUnits[last].end));
        mutant.name
            = "splice@" + std::to_string(at) + "<" + std::to_string(first) + ".." + std::to_string(last);
        break;
    }
    case MutationKind::DroppedNalUnit: {
        // Any unit may be dropped, parameter sets included, so the result is not flagged as
        // slice-data damage.
        const size_t index = random() % units.size();
        mutant.bytes.erase(
            mutant.bytes.begin() + long(units[index].start), mutant.bytes.begin() + long(units[index].end));
        mutant.name = "drop#" + std::to_string(index);
        break;
    }
    }
    return mutant;
}
