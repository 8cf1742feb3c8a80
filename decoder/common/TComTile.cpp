/*
 * Builds a picture's tile grid from the PPS and derives each tile's geometry and three CTU address
 * maps. build clamps the requested column and row counts to the frame and gets per-column widths
 * and per-row heights from tileSizes. It then fills each tile's size, edges and first raster
 * address, and paints tileIdxMap. Last, it walks the tile scan to fill ctuRsToTs and ctuTsToRs, a
 * walk that needs both tiles and tileIdxMap complete.
 */
#include "common/TComTile.h"

#include <algorithm>

#include "common/TComPPS.h"

namespace {

// Sizes of `count` tiles over `total` CTUs, uniform or from the explicit list
// (all but the last given; the last takes the remainder).
std::vector<uint32_t> tileSizes(
    bool uniform, uint32_t count, const std::vector<int32_t>& explicitSizes, uint32_t total)
{
    std::vector<uint32_t> sizes(count, 0);
    // Too few explicit entries falls back to uniform: count 4 needs 3 entries, so a list of 2
    // gives 2 + 1 < 4 and uniform spacing.
    bool useUniform = uniform || explicitSizes.size() + 1 < count;
    if (!useUniform) {
        uint64_t used = 0;
        for (uint32_t i = 0; i + 1 < count; ++i) {
            // A zero or negative size rejects the whole explicit list, not just that entry.
            if (explicitSizes[i] <= 0) {
                useUniform = true;
                break;
            }
            sizes[i] = static_cast<uint32_t>(explicitSizes[i]);
            used += sizes[i];
        }
        // The last tile must get at least one CTU, so explicit sizes summing to total or more also
        // fall back to uniform.
        if (!useUniform && used < total)
            sizes[count - 1] = static_cast<uint32_t>(total - used);
        else
            useUniform = true;
    }
    if (useUniform) {
        // Tile i gets floor((i+1)T/N) - floor(iT/N), computed in 64 bits; total 10 over 3 tiles
        // gives 3, 3, 4.
        for (uint32_t i = 0; i < count; ++i)
            sizes[i]
                = static_cast<uint32_t>(((uint64_t(i) + 1) * total) / count - (uint64_t(i) * total) / count);
    }
    return sizes;
}

} // namespace

void TileLayout::build(const TComPPS& pps, uint32_t widthInCtus, uint32_t heightInCtus)
{
    const uint32_t ctuCount = widthInCtus * heightInCtus;
    uint32_t wantedColumns = 1;
    uint32_t wantedRows = 1;
    if (pps.tilesEnabledFlag) {
        wantedColumns = static_cast<uint32_t>(std::max(0, pps.numTileColumnsMinus1)) + 1;
        wantedRows = static_cast<uint32_t>(std::max(0, pps.numTileRowsMinus1)) + 1;
    }
    // The count is kept within [1, CTUs available]; the explicit list is sized for the requested
    // count.
    columns = std::max(1u, std::min(wantedColumns, widthInCtus));
    rows = std::max(1u, std::min(wantedRows, heightInCtus));
    // A clamped count no longer matches the explicit list, so that direction is forced to uniform;
    // columns and rows are decided separately.
    const bool uniform = !pps.tilesEnabledFlag || pps.uniformSpacingFlag || columns != wantedColumns;
    const bool uniformRows = !pps.tilesEnabledFlag || pps.uniformSpacingFlag || rows != wantedRows;
    const std::vector<uint32_t> widths = tileSizes(uniform, columns, pps.tileColumnWidth, widthInCtus);
    const std::vector<uint32_t> heights = tileSizes(uniformRows, rows, pps.tileRowHeight, heightInCtus);

    tiles.assign(static_cast<size_t>(columns) * rows, TComTile());
    uint32_t bottom = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        bottom += heights[row];
        uint32_t right = 0;
        for (uint32_t col = 0; col < columns; ++col) {
            right += widths[col];
            TComTile& tile = tiles[col + row * columns];
            tile.widthInCtus = widths[col];
            tile.heightInCtus = heights[row];
            tile.rightEdgeCol = right - 1;
            tile.bottomEdgeRow = bottom - 1;
            // Top row times frame width plus left column: frame width 10, tile right edge 6 and
            // width 3, bottom edge 3 and height 2 gives 2 * 10 + 4 = 24.
            tile.firstCtuRsAddr = (tile.bottomEdgeRow - tile.heightInCtus + 1) * widthInCtus
                + tile.rightEdgeCol - tile.widthInCtus + 1;
        }
    }

    tileIdxMap.assign(ctuCount, 0);
    uint32_t rowStart = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t colStart = 0;
        for (uint32_t col = 0; col < columns; ++col) {
            // The index col + columns * row matches the order of tiles, which the scan below
            // relies on.
            for (uint32_t y = rowStart; y < rowStart + heights[row]; ++y)
                for (uint32_t x = colStart; x < colStart + widths[col]; ++x)
                    tileIdxMap[y * widthInCtus + x] = col + columns * row;
            colStart += widths[col];
        }
        rowStart += heights[row];
    }

    // One extra entry each maps ctuCount to itself (set after the loop), so an end address
    // converts too.
    ctuRsToTs.assign(ctuCount + 1, 0);
    ctuTsToRs.assign(ctuCount + 1, 0);
    uint32_t rs = 0;
    for (uint32_t ts = 0; ts < ctuCount; ++ts) {
        ctuRsToTs[rs] = ts;
        ctuTsToRs[ts] = rs;
        const TComTile& tile = tiles[tileIdxMap[rs]];
        const uint32_t x = rs % widthInCtus;
        const uint32_t y = rs / widthInCtus;
        // At a tile's right edge the walk moves to the tile's left column on the next row: frame
        // width 10, tile width 3, right edge at column 6 gives rs + 8, column 4 one row down.
        if (x != tile.rightEdgeCol)
            rs += 1;
        else if (y != tile.bottomEdgeRow)
            rs += widthInCtus - tile.widthInCtus + 1;
        else {
            // After a tile's last CTU the walk continues at the next tile in index order; after
            // the last tile rs becomes ctuCount and the loop ends.
            const uint32_t next = tileIdxMap[rs] + 1;
            rs = next < tiles.size() ? tiles[next].firstCtuRsAddr : ctuCount;
        }
    }
    ctuRsToTs[ctuCount] = ctuCount;
    ctuTsToRs[ctuCount] = ctuCount;
}
