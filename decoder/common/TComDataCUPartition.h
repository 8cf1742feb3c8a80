#pragma once
// Partition modes of a coding unit and the geometry of its prediction units
// in z-scan units.

#include <cstdint>

enum PartMode : int8_t {
    PART_2Nx2N = 0,
    PART_2NxN = 1,
    PART_Nx2N = 2,
    PART_NxN = 3,
    PART_2NxnU = 4,
    PART_2NxnD = 5,
    PART_nLx2N = 6,
    PART_nRx2N = 7,
    PART_NOT_SET = 8
};

enum PredMode : int8_t { MODE_INTER = 0, MODE_INTRA = 1, MODE_NOT_SET = 2 };

constexpr int kMaxPuRuns = 4;

// Units of one prediction unit as up to four (start, length) runs relative to
// the PU's first unit.
struct PuRuns {
    uint32_t start[kMaxPuRuns] = {};
    uint32_t length[kMaxPuRuns] = {};
    int count = 0;
};

// First unit offset within the CU and size in luma samples of one PU.
struct PuGeometry {
    uint32_t offset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// 1 for 2Nx2N, 4 for NxN, 0 for an unset or unknown mode, 2 otherwise.
int puCountOf(int partMode);

// Runs of PU puIdx of a CU covering cuUnits units; no runs for a PU index
// beyond the mode's PUs.
PuRuns puRunsOf(int partMode, uint32_t cuUnits, uint32_t puIdx);

PuGeometry puGeometryOf(int partMode, uint32_t puIdx, uint32_t cuWidth, uint32_t cuHeight, uint32_t cuUnits);

// Offset of PU i's first unit from the CU's first unit, as i * entry * units / 16.
uint32_t puOffsetEntry(int partMode);
