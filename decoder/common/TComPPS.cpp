/*
 * Checks that a PPS's tile layout and its depth and size limits fit the picture size and coding
 * block sizes of an SPS, reporting any mismatch as false.
 */
#include "common/TComPPS.h"

#include "common/TComSPS.h"

bool ppsFitsSps(const TComPPS& pps, const TComSPS& sps)
{
    const uint32_t log2Ctb = sps.log2MinCodingBlockSize + sps.log2DiffMaxMinCodingBlockSize;
    if (log2Ctb < 3 || log2Ctb > uint32_t(MAX_LOG2_CTB_SIZE))
        return false;
    const int64_t ctbSize = int64_t(1) << log2Ctb;
    // Sizes round up to whole CTUs: 1920 samples with 64-sample CTUs give 30 columns.
    const int64_t widthInCtbs = (int64_t(sps.picWidthInLumaSamples) + ctbSize - 1) / ctbSize;
    const int64_t heightInCtbs = (int64_t(sps.picHeightInLumaSamples) + ctbSize - 1) / ctbSize;

    if (pps.tilesEnabledFlag) {
        // The counts are minus one, so at most one tile per CTU row or column.
        if (pps.numTileColumnsMinus1 < 0 || pps.numTileRowsMinus1 < 0
            || pps.numTileColumnsMinus1 >= widthInCtbs || pps.numTileRowsMinus1 >= heightInCtbs)
            return false;
        if (!pps.uniformSpacingFlag) {
            int64_t width = 0, height = 0;
            for (int32_t w : pps.tileColumnWidth)
                width += w;
            for (int32_t h : pps.tileRowHeight)
                height += h;
            // The last column and row take the rest, which must be at least one CTU.
            if (width >= widthInCtbs || height >= heightInCtbs)
                return false;
        }
    }
    if (pps.maxCuDQPDepth > sps.log2DiffMaxMinCodingBlockSize)
        return false;
    if (pps.rangeExtension.log2MaxTransformSkipBlockSize > sps.quadtreeTULog2MaxSize)
        return false;
    // The merge level log2 may not exceed the CTU size log2.
    if (pps.log2ParallelMergeLevelMinus2 > log2Ctb - 2)
        return false;
    if (pps.rangeExtension.diffCuChromaQpOffsetDepth > int32_t(sps.log2DiffMaxMinCodingBlockSize))
        return false;
    return true;
}
