/*
 * Fills the counters of a FrameStatistics block: each recorded element adds one to an entry's
 * count and its area, in 4x4 sample units, to that entry's area. Coding units feed the prediction
 * mode, chroma mode, size and partition groups. Prediction units feed the inter group, and
 * transform units feed the luma group and, in 4:4:4, the chroma entries.
 */
#include "stats/gather/FrameStatistics.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kPartNxN = 3;
constexpr int k2Nx2N = 0;

// Lookup table for chromaModeFor422, indexed by a recorded mode 0..34.
constexpr int kMode422[35] = { 0, 1, 2, 2, 2, 2, 3, 5, 7, 8, 10, 12, 13, 15, 17, 18, 19, 20, 21, 22, 23, 23,
    24, 24, 25, 25, 26, 27, 27, 28, 28, 29, 29, 30, 31 };

int cuArea(int size)
{
    // Area in 4x4 units: a 64x64 unit gives 16 * 16 = 256, and an 8x8 unit gives 4.
    const int side = size >> 2;
    return side * side;
}

bool isLumaMode(int mode) { return mode >= 0 && mode <= 34; }
bool isChromaEntry(int mode) { return mode >= 0 && mode <= StatsEntry::kChromaFromLuma; }

} // namespace

int chromaModeFor422(int mode) { return (mode >= 0 && mode <= 34) ? kMode422[mode] : mode; }

void FrameStatistics::reset()
{
    std::fill(std::begin(counts), std::end(counts), 0);
    std::fill(std::begin(areas), std::end(areas), 0);
}

void FrameStatistics::add(int index, int area)
{
    counts[index] += 1;
    areas[index] += area;
}

void FrameStatistics::countCodingUnit(
    int size, bool skipped, int predMode, int partSize, int chromaMode, int chromaFormatIdc)
{
    using namespace StatsEntry;
    const int area = cuArea(size);
    bool intra = false;
    // A skipped unit counts only as skipped, whatever its predMode; a predMode other than 0 or 1
    // counts in none of the three entries.
    if (skipped) {
        add(kSkipped, area);
    } else if (predMode == 1) {
        add(kIntra, area);
        intra = true;
    } else if (predMode == 0) {
        add(kInter, area);
    }

    // Outside 4:4:4 the chroma mode is counted once per intra coding unit, with the unit's area;
    // 4:4:4 chroma is left to countIntraTransformUnit.
    if (intra && chromaFormatIdc != 3) {
        const int mode = chromaFormatIdc == 2 ? chromaModeFor422(chromaMode) : chromaMode;
        if (isChromaEntry(mode))
            add(kIntraChromaFirst + mode, area);
    }

    switch (size) {
    case 64:
        add(kCuSizeFirst + 0, area);
        break;
    case 32:
        add(kCuSizeFirst + 1, area);
        break;
    case 16:
        add(kCuSizeFirst + 2, area);
        break;
    case 8:
        add(kCuSizeFirst + 3, area);
        break;
    // Sizes other than 64, 32, 16 and 8 add nothing to the size group.
    default:
        break;
    }

    // Skipped units get no partition entry.
    if (!skipped && partSize >= 0 && partSize <= 7)
        add(kPartTypeFirst + partSize, area);
}

InterPuLabel FrameStatistics::interPuLabel(bool skipFlag, bool mergeFlag)
{
    if (skipFlag)
        return InterPuLabel::Skip;
    return mergeFlag ? InterPuLabel::Merge : InterPuLabel::Amvp;
}

void FrameStatistics::countInterPredictionUnit(int width, int height, InterPuLabel label)
{
    const int index = StatsEntry::kInterPuFirst + static_cast<int>(label);
    // This rejects labels past AMVP, which would otherwise land in the partition group.
    if (index >= StatsEntry::kInterPuFirst && index < StatsEntry::kPartTypeFirst)
        add(index, (width >> 2) * (height >> 2));
}

void FrameStatistics::countIntraTransformUnit(int cuSize, int partSize, uint32_t firstUnit, int width,
    int height, int lumaMode, int chromaMode, int chromaFormatIdc)
{
    using namespace StatsEntry;
    if (partSize == kPartNxN) {
        const int area = (height >> 2) * (width >> 2);
        if (isLumaMode(lumaMode))
            add(kIntraLumaFirst + lumaMode, area);
        // 4:4:4 keeps one chroma mode per transform unit of an NxN unit.
        if (chromaFormatIdc == 3 && isChromaEntry(chromaMode))
            add(kIntraChromaFirst + chromaMode, area >> 2);
    } else if (partSize == k2Nx2N && firstUnit == 0) {
        if (isLumaMode(lumaMode))
            add(kIntraLumaFirst + lumaMode, cuArea(cuSize));
    }
}
