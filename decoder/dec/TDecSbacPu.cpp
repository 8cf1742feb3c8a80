// Prediction-unit syntax elements: merge flag and index, inter prediction
// direction, reference index, motion vector difference and predictor flag.

#include <algorithm>

#include "dec/TDecParseHelpers.h"
#include "dec/TDecSbac.h"

bool TDecSbac::parseMergeFlag(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx)
{
    const bool merge = decodeBin(contextSet(kCtxMergeFlag).at(0, 0)) != 0;
    ctu.setMergeFlag(merge, puAbsPartIdx, depth, puIdx);
    return merge;
}

uint32_t TDecSbac::parseMergeIdx(const TComDataCU& ctu)
{
    const int maxCandidates = ctuSlice(ctu).maxNumMergeCand;
    // With at most one merge candidate no bin is coded, and the index is 0.
    if (maxCandidates <= 1)
        return 0;
    const uint32_t cMax = uint32_t(maxCandidates - 1);
    // Only the first bin uses a context; later bins are bypass bins, truncated at cMax. With 5
    // candidates, bins 1,1,0 give 2, and four 1 bins give 4 with no 0 bin after them.
    uint32_t index = decodeBin(contextSet(kCtxMergeIdx).at(0, 0));
    if (!index)
        return 0;
    while (index < cMax && decodeBypassBin())
        index++;
    return index;
}

uint32_t TDecSbac::parseInterPredIdc(const TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    const CabacContextSet& ctx = contextSet(kCtxInterPredIdc);
    // A non-2Nx2N CU of height 8 skips the bi-prediction bin, which uses the context for its
    // depth, capped at 3. Context 4 then picks list 0 or list 1.
    if (ctu.partSize(absPartIdx) == PART_2Nx2N || ctu.cuHeight(absPartIdx) != 8) {
        if (decodeBin(ctx.at(0, int(depth < 4 ? depth : 3))))
            return 3;
    }
    return decodeBin(ctx.at(0, 4)) ? 2 : 1;
}

int TDecSbac::parseRefIdx(int numRefIdx)
{
    // ref_idx is truncated unary with cMax numRefIdx-1. Its first two bins use contexts 0 and 1,
    // and the rest are bypass: with 4 references, 1,1,0 gives 2 and 1,1,1 gives 3.
    const int cMax = numRefIdx - 1;
    if (cMax <= 0)
        return 0;
    const CabacContextSet& ctx = contextSet(kCtxRefIdx);
    int value = 0;
    uint32_t bin = decodeBin(ctx.at(0, 0));
    while (bin) {
        value++;
        if (value == cMax)
            break;
        bin = value == 1 ? decodeBin(ctx.at(0, 1)) : decodeBypassBin();
    }
    return value;
}

MotionVector TDecSbac::parseMvd(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx, int list)
{
    const CabacContextSet& ctx = contextSet(kCtxAbsMvd);
    const SyntaxCaptures& se = ctu.captures();
    // The stream holds both greater0 flags, then the greater1 flags, then the remainder and sign
    // of each component. Reading one component at a time would take the wrong bins. Both greater0
    // flags use context 0.
    uint32_t greater0[2], greater1[2] = {0, 0};
    greater0[0] = decodeBin(ctx.at(0, 0));
    greater0[1] = decodeBin(ctx.at(0, 0));
    for (int c = 0; c < 2; c++) {
        if (greater0[c])
            greater1[c] = decodeBin(ctx.at(0, 1));
    }
    int value[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
        ctu.setPuRegion(se.se_abs_mvd_greater0_flag[list][c], uint8_t(greater0[c]), puAbsPartIdx, depth, puIdx);
        if (!greater0[c])
            continue;
        ctu.setPuRegion(se.se_abs_mvd_greater1_flag[list][c], uint8_t(greater1[c]), puAbsPartIdx, depth, puIdx);
        uint32_t magnitude = 1;
        if (greater1[c]) {
            uint32_t minus2 = 0;
            readExpGolombBypass(minus2, 1);
            ctu.setPuRegion(se.se_abs_mvd_minus2[list][c], minus2, puAbsPartIdx, depth, puIdx);
            magnitude = minus2 + 2;
        }
        // The magnitude is rebuilt in 64 bits because minus2 + 2 can wrap in 32 bits: minus2
        // 0xFFFFFFFF makes magnitude 1, while wideMagnitude is 0x100000001.
        const uint64_t wideMagnitude = greater1[c] ? uint64_t(magnitude - 2) + 2 : 1;
        const uint32_t sign = decodeBypassBin();
        ctu.setPuRegion(se.se_mvd_sign_flag[list][c], uint8_t(sign), puAbsPartIdx, depth, puIdx);
        checkMvdComponent(rangeFaults, wideMagnitude, sign != 0);
        // Damaged data can give any magnitude (the check above records it);
        // keep the negation defined.
        const int bounded = int(std::min<uint64_t>(wideMagnitude, uint64_t(1) << 20));
        value[c] = sign ? -bounded : bounded;
    }
    return MotionVector(value[0], value[1]);
}

uint32_t TDecSbac::parseMvpFlag()
{
    return decodeBin(contextSet(kCtxMvpFlag).at(0, 0));
}
