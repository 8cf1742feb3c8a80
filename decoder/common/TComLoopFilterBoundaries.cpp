/*
 * Maps luma sample positions to the CTU and z-scan unit that hold them, and decides whether an
 * in-loop filter working in one decoded CTU may reach into another. locateLumaSample finds the CTU
 * in raster order, then the unit's raster index inside it, then converts that index to z-scan
 * through the coding tables. mayFilterAcross uses sameSlice and sameTile to detect the boundaries.
 * A slice boundary is then checked against the across-slices flag of one of the two slices, and a
 * tile boundary against the caller's acrossTiles.
 */
#include "common/TComLoopFilterBoundaries.h"

#include "common/TComDataCU.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"

LoopFilterUnit locateLumaSample(const TComPic& pic, int x, int y)
{
    const TComPicSym& sym = pic.picSym();
    if (x < 0 || y < 0 || x >= int(pic.picWidth()) || y >= int(pic.picHeight()))
        return {};
    const uint32_t ctuWidth = sym.ctuWidth();
    const uint32_t ctuHeight = sym.ctuHeight();
    const uint32_t unitSize = sym.minUnitWidth();
    if (ctuWidth == 0 || ctuHeight == 0 || unitSize == 0)
        return {};
    // Example with 64x64 CTUs, 4-sample units, 16 units per row and 30 CTUs per row: (70, 10)
    // gives CTU 0*30 + 1 = 1 and raster unit (10/4)*16 + (6/4) = 33.
    const uint32_t ctuAddr = (uint32_t(y) / ctuHeight) * sym.frameWidthInCtus() + uint32_t(x) / ctuWidth;
    const TComDataCU* ctu = pic.getCtu(ctuAddr);
    // A CTU without a slice, or with a unit count unlike the picture's, yields no unit.
    if (!ctu || !ctu->slice() || ctu->unitsPerCtu() != sym.unitsPerCtu())
        return {};
    const CodingTables& tables = sym.codingTables();
    const uint32_t raster
        = ((uint32_t(y) % ctuHeight) / unitSize) * tables.unitsPerRow + (uint32_t(x) % ctuWidth) / unitSize;
    if (raster >= tables.unitsPerCtu)
        return {};
    return LoopFilterUnit { ctu, tables.rasterToZscan[raster] };
}

bool sameSlice(const TComDataCU& a, const TComDataCU& b)
{
    if (&a == &b)
        return true;
    if (!a.slice() || !b.slice())
        return false;
    // Segments are matched by their slice start address, so dependent segments of one slice
    // compare equal.
    return a.slice()->addresses.sliceStart == b.slice()->addresses.sliceStart;
}

bool sameTile(const TComPic& pic, const TComDataCU& a, const TComDataCU& b)
{
    return pic.picSym().tileIdx(a.ctuAddr()) == pic.picSym().tileIdx(b.ctuAddr());
}

bool mayFilterAcross(const TComPic& pic, const TComDataCU& current, const TComDataCU& other, bool acrossTiles,
    bool laterSliceDecides)
{
    if (!current.slice() || !other.slice())
        return false;
    if (!sameSlice(current, other)) {
        const TComDataCU* decisive = &current;
        // Decoding order here is tile-scan order, taken through ctuRsToTs.
        if (laterSliceDecides
            && pic.picSym().ctuRsToTs(other.ctuAddr()) > pic.picSym().ctuRsToTs(current.ctuAddr()))
            decisive = &other;
        if (!decisive->slice()->loopFilterAcrossSlicesEnabledFlag)
            return false;
    }
    return acrossTiles || sameTile(pic, current, other);
}
