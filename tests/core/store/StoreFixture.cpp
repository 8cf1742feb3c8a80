/*
 * Builds the SPS and PPS values the store tests use, with one square CTU size and the same
 * buffering for every entry, plus a plain or tiled PPS, and computes a Morton index by
 * interleaving the bits of two coordinates.
 */
#include "StoreFixture.h"

TComSPS makeSps(uint32_t width, uint32_t height, uint32_t ctuSize, uint32_t totalDepth, int chromaFormatIdc,
                uint32_t maxDecPicBuffering)
{
    TComSPS sps;
    sps.chromaFormatIdc = chromaFormatIdc;
    sps.picWidthInLumaSamples = width;
    sps.picHeightInLumaSamples = height;
    sps.maxCUWidth = ctuSize;
    sps.maxCUHeight = ctuSize;
    sps.maxTotalCUDepth = totalDepth;
    for (uint32_t& n : sps.maxDecPicBuffering)
        n = maxDecPicBuffering;
    return sps;
}

TComPPS makePps(uint32_t qpDepth, bool entropySync)
{
    TComPPS pps;
    // A QP depth of 0 turns delta QP off, and any positive depth turns it on.
    pps.useDQP = qpDepth > 0;
    pps.maxCuDQPDepth = qpDepth;
    pps.entropyCodingSyncEnabledFlag = entropySync;
    return pps;
}

TComPPS makeTiledPps(std::vector<int32_t> columnWidths, std::vector<int32_t> rowHeights, bool uniform, int columns,
                     int rows)
{
    TComPPS pps;
    pps.tilesEnabledFlag = true;
    pps.uniformSpacingFlag = uniform;
    // A non-uniform grid counts its explicit sizes as columns minus one, because the last column
    // takes the remainder. For example, widths {2} give numTileColumnsMinus1 1, which is two
    // columns.
    pps.numTileColumnsMinus1 = uniform ? columns - 1 : static_cast<int>(columnWidths.size());
    pps.numTileRowsMinus1 = uniform ? rows - 1 : static_cast<int>(rowHeights.size());
    pps.tileColumnWidth = std::move(columnWidths);
    pps.tileRowHeight = std::move(rowHeights);
    return pps;
}

uint32_t mortonIndex(uint32_t x, uint32_t y)
{
    uint32_t z = 0;
    // Only the low 8 bits of each coordinate are used, so x and y up to 255 give a 16-bit index.
    // For example, (1, 1) gives 3 and (2, 0) gives 4.
    for (uint32_t bit = 0; bit < 8; ++bit) {
        z |= ((x >> bit) & 1u) << (2 * bit);
        z |= ((y >> bit) & 1u) << (2 * bit + 1);
    }
    return z;
}
