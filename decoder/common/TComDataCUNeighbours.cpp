// Neighbour lookups of the coding-unit store: units left of, above, and
// diagonally next to a unit, within the CTU or in a neighbouring CTU.
#include "common/TComDataCU.h"

#include "common/TComPic.h"

// Returns tile 0 when no picture is attached, so two such units compare as being in the same tile.
uint32_t TComDataCU::tileIndex() const { return m_pic ? m_pic->picSym().tileIdx(m_ctuAddr) : 0; }

// Accepts a neighbouring CTU only if it exists and has coding tables. With sameSlice, both units
// must carry a slice that starts at the same tile-scan CTU address. With sameTile, their tile
// indices must match.
bool TComDataCU::acceptsCtu(const TComDataCU* other, bool sameSlice, bool sameTile) const
{
    if (!other || !other->m_tables)
        return false;
    if (sameSlice && (!m_hasSlice || !other->m_hasSlice || other->m_sliceStartCtuTs != m_sliceStartCtuTs))
        return false;
    if (sameTile && other->tileIndex() != tileIndex())
        return false;
    return true;
}

NeighbourUnit TComDataCU::inCurrentCtu(uint32_t raster) const
{
    const uint32_t z = m_tables->rasterToZscan[raster];
    // For a sub-CU view, a unit inside the view's square is returned relative to the view, as its
    // z index minus the view's first unit. Any other unit falls through to the whole CTU, keeping
    // its CTU-wide z index.
    if (m_subCuView) {
        const uint32_t perRow = m_tables->unitsPerRow;
        const uint32_t first = m_tables->zscanToRaster[m_firstPartIdx];
        // side is the smallest power of two whose square reaches m_partCount. For example, 16
        // units give side 4.
        uint32_t side = 1;
        while (side * side < m_partCount)
            side <<= 1;
        const uint32_t col = raster % perRow;
        const uint32_t row = raster / perRow;
        const uint32_t firstCol = first % perRow;
        const uint32_t firstRow = first / perRow;
        if (col >= firstCol && col < firstCol + side && row >= firstRow && row < firstRow + side)
            return NeighbourUnit { const_cast<TComDataCU*>(this), z - m_firstPartIdx };
    }
    return NeighbourUnit { m_ctu, z };
}

NeighbourUnit TComDataCU::leftNeighbour(uint32_t unit, NeighbourRestriction restriction) const
{
    if (!m_tables || unit >= m_unitsPerCtu)
        return {};
    const uint32_t perRow = m_tables->unitsPerRow;
    const uint32_t r = m_tables->zscanToRaster[unit];
    // A unit outside the first column takes the unit one raster step left in the same CTU.
    if (r % perRow != 0)
        return inCurrentCtu(r - 1);
    if (!acceptsCtu(m_leftCtu, restriction.slice, restriction.tile))
        return {};
    // Otherwise it takes the last column of the same row in the left CTU. For example, with perRow
    // 16, r = 32 maps to raster 47.
    return NeighbourUnit { m_leftCtu, m_tables->rasterToZscan[r + perRow - 1] };
}

NeighbourUnit TComDataCU::aboveNeighbour(
    uint32_t unit, NeighbourRestriction restriction, bool blockCtuRow) const
{
    if (!m_tables || unit >= m_unitsPerCtu)
        return {};
    const uint32_t perRow = m_tables->unitsPerRow;
    const uint32_t r = m_tables->zscanToRaster[unit];
    if (r >= perRow)
        return inCurrentCtu(r - perRow);
    // blockCtuRow refuses to cross into the CTU row above even when that CTU would be accepted.
    if (blockCtuRow || !acceptsCtu(m_aboveCtu, restriction.slice, restriction.tile))
        return {};
    // A top-row unit maps to the bottom row of the above CTU. For example, with 256 units and
    // perRow 16, r = 5 gives 245.
    return NeighbourUnit { m_aboveCtu, m_tables->rasterToZscan[r + m_unitsPerCtu - perRow] };
}

NeighbourUnit TComDataCU::aboveLeftNeighbour(uint32_t unit, bool restricted) const
{
    if (!m_tables || unit >= m_unitsPerCtu)
        return {};
    const uint32_t perRow = m_tables->unitsPerRow;
    const uint32_t r = m_tables->zscanToRaster[unit];
    const bool firstColumn = r % perRow == 0;
    const bool topRow = r < perRow;
    // The four cases are chosen by whether r lies in the first column and whether it lies in the
    // top row. Only an interior unit stays in this CTU.
    if (!firstColumn && !topRow)
        return inCurrentCtu(r - perRow - 1);
    const TComDataCU* source = nullptr;
    uint32_t raster = 0;
    if (topRow && !firstColumn) {
        source = m_aboveCtu;
        raster = r + m_unitsPerCtu - perRow - 1;
    } else if (firstColumn && !topRow) {
        source = m_leftCtu;
        // r is a multiple of perRow, so r - 1 is the last column of the row above. For example, r
        // = 32 gives 31 (row 1, column 15).
        raster = r - 1;
    } else {
        source = m_aboveLeftCtu;
        // In the corner case, the neighbour is the last unit of the above-left CTU.
        raster = m_unitsPerCtu - 1;
    }
    if (!acceptsCtu(source, restricted, restricted))
        return {};
    return NeighbourUnit { const_cast<TComDataCU*>(source), m_tables->rasterToZscan[raster] };
}

NeighbourUnit TComDataCU::aboveRightNeighbour(uint32_t topRightUnit, uint32_t distance, bool restricted) const
{
    if (!m_tables || !m_pic || topRightUnit >= m_unitsPerCtu)
        return {};
    const uint32_t perRow = m_tables->unitsPerRow;
    const uint32_t r = m_tables->zscanToRaster[topRightUnit];
    const uint32_t col = r % perRow;
    const uint32_t ctuPelX = m_ctu->m_pelX;
    // Rejects a target whose luma x position reaches the picture width. The CTU's own pel position
    // is added because the tables hold offsets within a CTU.
    if (ctuPelX + m_tables->rasterToPelX[r] + distance * m_tables->unitSize >= m_pic->picWidth())
        return {};
    const bool topRow = r < perRow;
    if (col + distance < perRow) {
        if (topRow) {
            if (!acceptsCtu(m_aboveCtu, restricted, restricted))
                return {};
            return NeighbourUnit { m_aboveCtu,
                m_tables->rasterToZscan[r + distance + m_unitsPerCtu - perRow] };
        }
        const uint32_t target = r + distance - perRow;
        // A target that is not earlier in z order than topRightUnit is not decoded yet. For
        // example, from row 1, column 1 (z 3), distance 1 reaches row 0, column 2 (z 4), which is
        // rejected.
        if (m_tables->rasterToZscan[target] >= topRightUnit)
            return {};
        return inCurrentCtu(target);
    }
    const uint32_t targetCol = col + distance - perRow;
    // Targets past the right CTU are reachable only from the top row, into the bottom row of the
    // above-right CTU at column targetCol.
    if (!topRow || targetCol >= perRow || !acceptsCtu(m_aboveRightCtu, restricted, restricted))
        return {};
    return NeighbourUnit { m_aboveRightCtu, m_tables->rasterToZscan[m_unitsPerCtu - perRow + targetCol] };
}

NeighbourUnit TComDataCU::belowLeftNeighbour(
    uint32_t bottomLeftUnit, uint32_t distance, bool restricted) const
{
    if (!m_tables || !m_pic || bottomLeftUnit >= m_unitsPerCtu)
        return {};
    const uint32_t perRow = m_tables->unitsPerRow;
    const uint32_t r = m_tables->zscanToRaster[bottomLeftUnit];
    const uint32_t row = r / perRow;
    const uint32_t ctuPelY = m_ctu->m_pelY;
    if (ctuPelY + m_tables->rasterToPelY[r] + distance * m_tables->unitSize >= m_pic->picHeight())
        return {};
    // Units below the current CTU's bottom row are never used.
    if (row + distance >= perRow)
        return {};
    if (r % perRow == 0) {
        if (!acceptsCtu(m_leftCtu, restricted, restricted))
            return {};
        // Takes the last column of row (row + distance) in the left CTU. For example, r = 32,
        // perRow 16 and distance 1 give 63.
        return NeighbourUnit { m_leftCtu, m_tables->rasterToZscan[r + perRow * (distance + 1) - 1] };
    }
    const uint32_t target = r + distance * perRow - 1;
    // The target must precede bottomLeftUnit in z order. For example, row 0, column 1 (z 1) with
    // distance 1 reaches row 1, column 0 (z 2), which is rejected.
    if (m_tables->rasterToZscan[target] >= bottomLeftUnit)
        return {};
    return inCurrentCtu(target);
}
