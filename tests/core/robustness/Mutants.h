#pragma once
// A deterministic generator of damaged streams: bit flips, runs of random
// bytes in slice data, truncations inside slice data, splices of another
// stream's NAL units, dropped NAL units. The same seed gives the same mutants
// on every platform (raw mt19937 output only).

#include <cstdint>
#include <string>
#include <vector>

struct NalUnitSpan {
    size_t start = 0; // first byte of the start code
    size_t payload = 0; // first byte after it (the NAL unit header)
    size_t end = 0; // one past the last byte
    uint32_t type = 0;
};
std::vector<NalUnitSpan> nalUnitSpans(const std::vector<uint8_t>& bytes);

struct Mutant {
    std::string name; // kind and parameters, e.g. "cut@1234"
    std::vector<uint8_t> bytes;
    // The damage lies inside slice data: decoding must report an error.
    bool breaksSliceData = false;
};

enum class MutationKind { BitFlips, ByteRun, Truncation, Splice, DroppedNalUnit };
constexpr MutationKind kMutationKinds[] = { MutationKind::BitFlips, MutationKind::ByteRun,
    MutationKind::Truncation, MutationKind::Splice, MutationKind::DroppedNalUnit };

// One mutant of original; donor supplies the spliced units.
Mutant makeMutant(const std::vector<uint8_t>& original, const std::vector<uint8_t>& donor, MutationKind kind,
    uint32_t seed);
