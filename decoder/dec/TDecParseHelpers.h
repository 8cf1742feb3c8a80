#pragma once
// Small lookups shared by the coding-tree parsers: the parameter sets of the
// CTU's slice, unit positions and buffer offsets inside a CTU.

#include <cstdint>

#include "common/TComDataCU.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"

inline const TComSlice& ctuSlice(const TComDataCU& ctu) { return *ctu.slice(); }
inline const TComSPS& ctuSps(const TComDataCU& ctu) { return *ctu.slice()->sps; }
inline const TComPPS& ctuPps(const TComDataCU& ctu) { return *ctu.slice()->pps; }

// Luma position of a unit relative to the CTU's top-left sample.
inline uint32_t unitPelX(const TComDataCU& ctu, uint32_t absPartIdx)
{
    const CodingTables& t = *ctu.tables();
    return t.rasterToPelX[t.zscanToRaster[absPartIdx]];
}
inline uint32_t unitPelY(const TComDataCU& ctu, uint32_t absPartIdx)
{
    const CodingTables& t = *ctu.tables();
    return t.rasterToPelY[t.zscanToRaster[absPartIdx]];
}

// Offset of a unit's samples in a component buffer of the CTU (coefficients,
// PCM samples): blocks are stored in z-order, each one contiguous.
inline uint32_t componentOffset(const TComDataCU& ctu, int comp, uint32_t absPartIdx)
{
    const uint32_t lumaOffset = ctu.ctuWidth() * ctu.ctuHeight() / ctu.unitsPerCtu() * absPartIdx;
    return lumaOffset >> (componentShiftX(ctu.chromaFormat(), comp) + componentShiftY(ctu.chromaFormat(), comp));
}

inline uint32_t log2Of(uint32_t value)
{
    uint32_t log2 = 0;
    while ((1u << (log2 + 1)) <= value)
        log2++;
    return log2;
}
