/*
 * Describes each partition mode in z-scan units: how many prediction units it has, which runs of
 * units each PU covers, and where each PU starts and how large it is in samples. A CU of cuUnits
 * units splits into four quarters of q = cuUnits / 4 units, each contiguous in z order. A
 * rectangular PU that cuts across quarters therefore becomes several runs. None of these functions
 * keeps any state.
 */
#include "common/TComDataCUPartition.h"

int puCountOf(int partMode)
{
    switch (partMode) {
    case PART_2Nx2N:
        return 1;
    case PART_NxN:
        return 4;
    case PART_2NxN:
    case PART_Nx2N:
    case PART_2NxnU:
    case PART_2NxnD:
    case PART_nLx2N:
    case PART_nRx2N:
        return 2;
    default:
        return 0;
    }
}

namespace {

void addRun(PuRuns& runs, uint32_t start, uint32_t length)
{
    // puRunsOf adds at most four runs for any mode, which fits the kMaxPuRuns arrays.
    runs.start[runs.count] = start;
    runs.length[runs.count] = length;
    ++runs.count;
}

} // namespace

PuRuns puRunsOf(int partMode, uint32_t cuUnits, uint32_t puIdx)
{
    PuRuns runs;
    // A PU index at or above the mode's PU count returns no runs. This includes every index of an
    // unknown mode, whose count is 0.
    if (puIdx >= static_cast<uint32_t>(puCountOf(partMode)))
        return runs;
    const uint32_t q = cuUnits / 4;
    switch (partMode) {
    case PART_2Nx2N:
        addRun(runs, 0, 4 * q);
        break;
    case PART_2NxN:
        // Both PUs give (0, 2q) because runs are relative to each PU's own first unit.
        addRun(runs, 0, 2 * q);
        break;
    case PART_Nx2N:
        addRun(runs, 0, q);
        addRun(runs, 2 * q, q);
        break;
    case PART_NxN:
        addRun(runs, 0, q);
        break;
    case PART_2NxnU:
        addRun(runs, 0, q / 2);
        // For example, with 64 units (q = 16), PU 0 is (0,8),(16,8): the upper halves of quarters
        // 0 and 1. PU 1, which starts at unit 8, is (0,8),(16,40).
        addRun(runs, q, puIdx == 0 ? q / 2 : q / 2 + 2 * q);
        break;
    case PART_2NxnD:
        if (puIdx == 0) {
            addRun(runs, 0, 2 * q + q / 2);
            addRun(runs, 3 * q, q / 2);
        } else {
            addRun(runs, 0, q / 2);
            addRun(runs, q, q / 2);
        }
        break;
    case PART_nLx2N: {
        // The left half of a quarter is its z-order sub-blocks 0 and 2, at 0 and q/2. PU 1 starts
        // at q/4, so its long runs join the right sub-blocks to the whole next quarter.
        const uint32_t tail = puIdx == 0 ? q / 4 : q + q / 4;
        addRun(runs, 0, q / 4);
        addRun(runs, q / 2, tail);
        addRun(runs, 2 * q, q / 4);
        addRun(runs, 2 * q + q / 2, tail);
        break;
    }
    case PART_nRx2N:
        if (puIdx == 0) {
            addRun(runs, 0, q + q / 4);
            addRun(runs, q + q / 2, q / 4);
            addRun(runs, 2 * q, q + q / 4);
            addRun(runs, 3 * q + q / 2, q / 4);
        } else {
            addRun(runs, 0, q / 4);
            addRun(runs, q / 2, q / 4);
            addRun(runs, 2 * q, q / 4);
            addRun(runs, 2 * q + q / 2, q / 4);
        }
        break;
    default:
        break;
    }
    return runs;
}

// Returns the first unit's offset from the CU and the PU's width and height in samples. For
// example, for 2NxnD with n = 64, PU 1 starts at 32 + 8 = 40, the lower half of quarter 2. An
// unknown mode returns all zeros.
PuGeometry puGeometryOf(int partMode, uint32_t puIdx, uint32_t w, uint32_t h, uint32_t n)
{
    PuGeometry g;
    switch (partMode) {
    case PART_2Nx2N:
        g = { 0, w, h };
        break;
    case PART_2NxN:
        g = { puIdx == 0 ? 0 : n / 2, w, h / 2 };
        break;
    case PART_Nx2N:
        g = { puIdx == 0 ? 0 : n / 4, w / 2, h };
        break;
    case PART_NxN:
        g = { puIdx * n / 4, w / 2, h / 2 };
        break;
    case PART_2NxnU:
        g = puIdx == 0 ? PuGeometry { 0, w, h / 4 } : PuGeometry { n / 8, w, 3 * h / 4 };
        break;
    case PART_2NxnD:
        g = puIdx == 0 ? PuGeometry { 0, w, 3 * h / 4 } : PuGeometry { n / 2 + n / 8, w, h / 4 };
        break;
    case PART_nLx2N:
        g = puIdx == 0 ? PuGeometry { 0, w / 4, h } : PuGeometry { n / 16, 3 * w / 4, h };
        break;
    case PART_nRx2N:
        g = puIdx == 0 ? PuGeometry { 0, 3 * w / 4, h } : PuGeometry { n / 4 + n / 16, w / 4, h };
        break;
    default:
        break;
    }
    return g;
}

uint32_t puOffsetEntry(int partMode)
{
    static const uint8_t kEntries[8] = { 0, 8, 4, 4, 2, 10, 1, 5 };
    // Entries follow i * entry * units / 16 and agree with puGeometryOf. For example, 2NxnD gives
    // 10 * 64 / 16 = 40. Modes outside 0..7 give 0.
    return (partMode >= 0 && partMode < 8) ? kEntries[partMode] : 0;
}
