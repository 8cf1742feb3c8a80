#pragma once
// Conversion tables between z-scan and raster order of the minimum units of a
// CTU, and from a unit to its luma position within the CTU.

#include <cstdint>

struct CodingTables {
    static constexpr uint32_t kMaxUnits = 256; // 16 x 16 units
    static constexpr uint32_t kMaxDepth = 4;

    uint32_t zscanToRaster[kMaxUnits] = {};
    uint32_t rasterToZscan[kMaxUnits] = {};
    uint32_t rasterToPelX[kMaxUnits] = {};
    uint32_t rasterToPelY[kMaxUnits] = {};
    int8_t log2BlockSize[65] = {}; // side in samples -> log2(side) - 2, or -1

    uint32_t totalDepth = 0;
    uint32_t unitsPerRow = 1; // U = 2^D
    uint32_t unitsPerCtu = 1; // U * U
    uint32_t unitSize = 0; // luma samples per unit side

    CodingTables();

    // Fills the tables for a CTU of the given width and total depth; the
    // height is accepted for symmetry (units are square). Returns false and
    // leaves the tables untouched when the depth exceeds kMaxDepth or the
    // unit would be narrower than one sample.
    bool init(uint32_t ctuWidth, uint32_t ctuHeight, uint32_t depth);
};
