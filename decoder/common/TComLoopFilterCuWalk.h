#pragma once
// Walk over the coding units of one CTU, shared by the in-loop filters: the
// quadtree is split where the CTU store says so or where a block crosses the
// picture edge; coding units that were never decoded are skipped.

#include <cstdint>

#include "common/TComDataCU.h"
#include "common/TComPic.h"

// One coding unit of a CTU: its first unit (z-scan), depth, luma position and size.
struct LoopFilterCu {
    const TComDataCU* ctu = nullptr;
    uint32_t firstUnit = 0;
    uint32_t depth = 0;
    int x = 0;
    int y = 0;
    int size = 0;
};

namespace loop_filter_walk_detail {
template <typename F>
void walk(const TComPic& pic, const TComDataCU& ctu, uint32_t firstUnit, uint32_t depth, F& visit)
{
    const TComPicSym& sym = pic.picSym();
    const CodingTables& tables = sym.codingTables();
    if (depth > tables.totalDepth || firstUnit >= tables.unitsPerCtu)
        return;
    const uint32_t raster = tables.zscanToRaster[firstUnit];
    const int x = int(ctu.pelX() + tables.rasterToPelX[raster]);
    const int y = int(ctu.pelY() + tables.rasterToPelY[raster]);
    const int size = int(sym.ctuWidth() >> depth);
    const int picWidth = int(pic.picWidth());
    const int picHeight = int(pic.picHeight());
    if (x >= picWidth || y >= picHeight || size <= 0)
        return;
    const bool crossesEdge = x + size > picWidth || y + size > picHeight;
    const bool splitHere = depth < ctu.cuDepth(firstUnit) && depth < pic.sps().log2DiffMaxMinCodingBlockSize;
    // A block of one unit cannot be split further.
    if ((crossesEdge || splitHere) && size > int(sym.minUnitWidth())) {
        const uint32_t quarter = tables.unitsPerCtu >> (2 * (depth + 1));
        for (uint32_t i = 0; i < 4; i++)
            walk(pic, ctu, firstUnit + i * quarter, depth + 1, visit);
        return;
    }
    if (crossesEdge || ctu.partSize(firstUnit) == PART_NOT_SET)
        return;
    visit(LoopFilterCu { &ctu, firstUnit, depth, x, y, size });
}
} // namespace loop_filter_walk_detail

// Calls visit(const LoopFilterCu&) for every decoded coding unit of the CTU.
template <typename F> void forEachLoopFilterCu(const TComPic& pic, uint32_t ctuAddr, F&& visit)
{
    const TComDataCU* ctu = pic.getCtu(ctuAddr);
    if (!ctu || !ctu->slice() || ctu->unitsPerCtu() != pic.picSym().unitsPerCtu())
        return;
    loop_filter_walk_detail::walk(pic, *ctu, 0, 0, visit);
}
