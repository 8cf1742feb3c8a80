/*
 * Builds the per-CTU lookup tables from the CTU width and depth: the z-scan order of minimum units
 * by recursive quadrant descent, its raster inverse, and each unit's luma offset inside the CTU.
 */
#include "common/CodingTables.h"

namespace {

// Appends the raster indices of a square of 2^log2Side units starting at start, quadrant by
// quadrant; next is the write cursor. With unitsPerRow 4 and depth 2 the order begins 0, 1, 4, 5,
// 2, 3, 6, 7.
void fillZscan(uint32_t* table, uint32_t& next, uint32_t start, uint32_t log2Side, uint32_t unitsPerRow)
{
    if (log2Side == 0) {
        table[next++] = start;
        return;
    }
    const uint32_t half = 1u << (log2Side - 1);
    fillZscan(table, next, start, log2Side - 1, unitsPerRow);
    fillZscan(table, next, start + half, log2Side - 1, unitsPerRow);
    fillZscan(table, next, start + half * unitsPerRow, log2Side - 1, unitsPerRow);
    fillZscan(table, next, start + half * unitsPerRow + half, log2Side - 1, unitsPerRow);
}

} // namespace

CodingTables::CodingTables()
{
    // Sides that are not a power of two from 4 to 64 keep -1.
    for (int side = 0; side <= 64; ++side)
        log2BlockSize[side] = -1;
    for (int log2 = 2; log2 <= 6; ++log2)
        log2BlockSize[1 << log2] = static_cast<int8_t>(log2 - 2);
    init(64, 64, 0);
}

bool CodingTables::init(uint32_t ctuWidth, uint32_t /*ctuHeight*/, uint32_t depth)
{
    // Checking before any write keeps the previous tables usable after a failed call.
    if (depth > kMaxDepth || (ctuWidth >> depth) == 0)
        return false;
    totalDepth = depth;
    unitsPerRow = 1u << depth;
    unitsPerCtu = unitsPerRow * unitsPerRow;
    unitSize = ctuWidth >> depth;

    uint32_t next = 0;
    fillZscan(zscanToRaster, next, 0, depth, unitsPerRow);
    for (uint32_t z = 0; z < unitsPerCtu; ++z)
        rasterToZscan[zscanToRaster[z]] = z;
    for (uint32_t r = 0; r < unitsPerCtu; ++r) {
        rasterToPelX[r] = (r % unitsPerRow) * unitSize;
        rasterToPelY[r] = (r / unitsPerRow) * unitSize;
    }
    return true;
}
