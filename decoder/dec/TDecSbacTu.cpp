// Transform-tree syntax elements: split_transform_flag, the coded block flags
// and rqt_root_cbf.

#include "dec/TDecParseHelpers.h"
#include "dec/TDecSbac.h"

uint32_t TDecSbac::parseSplitTransformFlag(uint32_t log2TrafoSize)
{
    // The context is 5 - log2 size, clamped to 0..2: size 32 gives 0, 16 gives 1, and 8 or 4 gives
    // 2.
    int ctxInc = 5 - int(log2TrafoSize);
    if (ctxInc < 0)
        ctxInc = 0;
    if (ctxInc > 2)
        ctxInc = 2;
    return decodeBin(contextSet(kCtxSplitTransformFlag).at(0, ctxInc));
}

uint32_t TDecSbac::parseRqtRootCbf()
{
    return decodeBin(contextSet(kCtxRqtRootCbf).at(0, 0));
}

void TDecSbac::parseCbf(TComDataCU& ctu, int comp, uint32_t absPartIdx, uint32_t units, uint32_t trDepth,
                        uint32_t lowestDepth, bool twoHalves)
{
    const bool chroma = comp != 0;
    // Luma uses context 1 at transform depth 0 and context 0 deeper; chroma uses its depth, capped
    // at 4. Row 0 is luma and row 1 is chroma.
    int ctxInc = chroma ? int(trDepth) : (trDepth == 0 ? 1 : 0);
    if (ctxInc > 4)
        ctxInc = 4;
    CabacContext& ctx = contextSet(kCtxCbf).at(chroma ? 1 : 0, ctxInc);

    // Bits trDepth..lowestDepth of a set flag.
    uint32_t spanBits = 0;
    // Depths stop below 8 so the shift stays inside the value. trDepth 1 with lowestDepth 2 gives
    // 0b110.
    for (uint32_t d = trDepth; d <= lowestDepth && d < 8; d++)
        spanBits |= 1u << d;

    if (!twoHalves) {
        if (decodeBin(ctx))
            ctu.orCbf(int(spanBits), comp, absPartIdx, units);
        return;
    }
    const uint32_t halfUnits = units / 2;
    // Both halves use the same context. A set half gets the extra depth bit on its own units only,
    // while spanBits covers the whole TU.
    const uint32_t halfBit = lowestDepth + 1 < 8 ? 1u << (lowestDepth + 1) : 0;
    for (uint32_t half = 0; half < 2; half++) {
        if (decodeBin(ctx)) {
            ctu.orCbf(int(halfBit), comp, absPartIdx + half * halfUnits, halfUnits);
            ctu.orCbf(int(spanBits), comp, absPartIdx, units);
        }
    }
}
