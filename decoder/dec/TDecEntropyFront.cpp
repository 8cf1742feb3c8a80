/*
 * Parses the syntax that follows a coding unit's header: intra modes or inter prediction units,
 * the optional PCM block, QP syntax and the residual transform tree. parseResidualTree fills a
 * TransformTreeState and starts xTransformTree, which recurses through split flags and chroma cbfs
 * and hands each leaf to xTransformUnit. That function parses delta QP and the chroma QP
 * adjustment only while the caller's pending flags are set, clearing them afterwards. It then
 * calls xParseCoefficients once per coded block. cbf bits are kept per component as masks indexed
 * by transform depth; each parent's bit is ORed in from its four children after the recursion
 * returns.
 */
#include "dec/TDecEntropyFront.h"

#include "common/IntraTables.h"
#include "dec/ResidualCoding.h"
#include "dec/TDecParseHelpers.h"

void TDecEntropyFront::parsePredictionInfo(
    TComDataCU& ctu, TComDataCU& view, uint32_t absPartIdx, uint32_t depth)
{
    // Any CU that is not intra is handled entirely by parseInterPus.
    if (ctu.predMode(absPartIdx) != MODE_INTRA) {
        parseInterPus(ctu, view, absPartIdx, depth);
        return;
    }
    m_sbac->parsePrevIntraLumaPredFlags(ctu, absPartIdx, depth);
    const ChromaFormat format = ctu.chromaFormat();
    // 4:0:0 has no chroma, so no chroma mode syntax follows the luma flags.
    if (format == CHROMA_400)
        return;
    m_sbac->parseIntraChromaPredMode(ctu, absPartIdx, depth);
    // In 4:4:4 an NxN CU carries one chroma mode per PU. The first was read at absPartIdx; the
    // other three are read at quarter-CU unit offsets, at depth + 1.
    if (format == CHROMA_444 && ctu.partSize(absPartIdx) == PART_NxN) {
        const uint32_t quarter = ctu.cuUnitsAtDepth(depth + 1);
        for (uint32_t pu = 1; pu < 4; pu++)
            m_sbac->parseIntraChromaPredMode(ctu, absPartIdx + pu * quarter, depth + 1);
    }
}

bool TDecEntropyFront::parsePcm(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    const TComSPS& sps = ctuSps(ctu);
    if (!sps.pcmEnabledFlag)
        return false;
    // CU luma size from the CTU width, e.g. a 64-wide CTU at depth 2 gives 16.
    const uint32_t size = ctu.ctuWidth() >> depth;
    // PCM is possible only for sizes within [2^pcmLog2MinSize, 2^pcmLog2MaxSize]; with min 3 and
    // max 5, 16 qualifies but 64 does not. The > 31 test keeps the shift within a 32-bit range.
    if (size < (1u << sps.pcmLog2MinSize) || sps.pcmLog2MaxSize > 31 || size > (1u << sps.pcmLog2MaxSize))
        return false;
    return m_sbac->parsePcmFlagAndSamples(ctu, absPartIdx, depth);
}

void TDecEntropyFront::parseQp(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    m_sbac->parseCuQpDelta(ctu, absPartIdx, depth);
}

void TDecEntropyFront::parseChromaQpAdjustment(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    m_sbac->parseCuChromaQpOffset(ctu, absPartIdx, depth);
}

uint32_t TDecEntropyFront::parseMergeIndex(
    TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx)
{
    const uint32_t index = m_sbac->parseMergeIdx(ctu);
    // Stored for PU puIdx and also returned for the caller's merge derivation.
    ctu.setMergeIdx(int(index), puAbsPartIdx, depth, puIdx);
    return index;
}

// ---- residual -------------------------------------------------------------

void TDecEntropyFront::parseResidualTree(
    TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, bool& dQpPending, bool& chromaQpAdjPending)
{
    const TComSPS& sps = ctuSps(ctu);
    const bool intra = ctu.predMode(absPartIdx) == MODE_INTRA;
    const int partMode = ctu.partSize(absPartIdx);
    const uint32_t cuUnits = ctu.cuUnitsAtDepth(depth);

    // For inter CUs, rqt_root_cbf is read unless the CU is a 2Nx2N merge, where it stays inferred
    // as 1.
    if (!intra) {
        uint32_t rootCbf = 1;
        if (!(partMode == PART_2Nx2N && ctu.mergeFlag(absPartIdx))) {
            rootCbf = m_sbac->parseRqtRootCbf();
            ctu.setCuRegion(ctu.captures().se_rqt_root_cbf, uint8_t(rootCbf), absPartIdx, depth);
        }
        // No residual: every component's cbf is cleared over the whole CU and the TU depth is set
        // to 0, so later stages see no coefficients.
        if (!rootCbf) {
            for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
                ctu.setCbf(0, comp, absPartIdx, cuUnits);
            ctu.setTuDepth(0, absPartIdx, depth);
            return;
        }
    }

    TransformTreeState state;
    state.ctu = &ctu;
    state.cuAbsPartIdx = absPartIdx;
    state.cuDepth = depth;
    state.intra = intra;
    state.intraSplit = intra && partMode == PART_NxN;
    // The SPS depths are reduced by one, and zero stays zero.
    const uint32_t interDepth = sps.quadtreeTUMaxDepthInter > 0 ? sps.quadtreeTUMaxDepthInter - 1 : 0;
    const uint32_t intraDepth = sps.quadtreeTUMaxDepthIntra > 0 ? sps.quadtreeTUMaxDepthIntra - 1 : 0;
    // A non-2Nx2N inter CU with inter depth 0 must still split once at trDepth 0, so each
    // partition gets its own transform.
    state.interSplit = !intra && interDepth == 0 && partMode != PART_2Nx2N;
    // The forced first split of an intra NxN CU costs one level, so one is added to the limit.
    state.maxTrafoDepth = intra ? intraDepth + (state.intraSplit ? 1 : 0) : interDepth;
    state.dQpPending = &dQpPending;
    state.chromaQpAdjPending = &chromaQpAdjPending;

    // Luma cbf is cleared over the CU before the tree is walked; leaves and the OR after splitting
    // set it again.
    ctu.setCbf(0, 0, absPartIdx, cuUnits);
    // Root transform size is the CU size, e.g. a 64 CTU at depth 1 gives log2 5.
    xTransformTree(state, absPartIdx, absPartIdx, log2Of(ctu.ctuWidth()) - depth, 0, 0);
}

void TDecEntropyFront::xTransformTree(TransformTreeState& state, uint32_t absPartIdx, uint32_t baseAbsPartIdx,
    uint32_t log2TrafoSize, uint32_t trDepth, uint32_t blkIdx)
{
    TComDataCU& ctu = *state.ctu;
    const TComSPS& sps = ctuSps(ctu);
    const ChromaFormat format = ctu.chromaFormat();
    const uint32_t tuDepth = state.cuDepth + trDepth;
    const uint32_t units = ctu.cuUnitsAtDepth(tuDepth);
    const uint32_t maxTb = uint32_t(sps.quadtreeTULog2MaxSize);
    const uint32_t minTb = uint32_t(sps.quadtreeTULog2MinSize);

    bool split;
    // The flag is read only when the size lies in (min, max], depth allows it and no split is
    // forced. Otherwise it is inferred, e.g. log2 6 with max 5 splits.
    if (log2TrafoSize <= maxTb && log2TrafoSize > minTb && trDepth < state.maxTrafoDepth
        && !(state.intraSplit && trDepth == 0))
        split = m_sbac->parseSplitTransformFlag(log2TrafoSize) != 0;
    else
        split = log2TrafoSize > maxTb || (state.intraSplit && trDepth == 0)
            || (state.interSplit && trDepth == 0);
    // Units are the smallest transform blocks: never split below them.
    if (split && (log2TrafoSize <= 2 || ctu.cuUnitsAtDepth(tuDepth + 1) == 0))
        split = false;

    // Chroma cbfs are coded at this level unless the block is 4x4 luma outside 4:4:4, whose chroma
    // belongs to the parent.
    if (format != CHROMA_400 && (log2TrafoSize > 2 || format == CHROMA_444)) {
        // 4:2:2 chroma is two stacked squares with separate cbfs when this level holds the chroma:
        // a leaf, or an 8x8 whose 4x4 children share it.
        const bool twoHalves = format == CHROMA_422 && (!split || log2TrafoSize == 3);
        // One deeper for a splitting 8x8 in 4:2:0/4:2:2. Non-split leaves read their 4:2:2 halves
        // at trDepth + 1, and the 4x4 children read them at their own trDepth + 1, which is this
        // level's trDepth + 2.
        const uint32_t lowest = trDepth + ((split && log2TrafoSize == 3 && format != CHROMA_444) ? 1 : 0);
        for (int comp = 1; comp < 3; comp++) {
            // At the root the chroma cbfs of the whole CU are cleared first.
            if (trDepth == 0)
                ctu.setCbf(0, comp, state.cuAbsPartIdx, ctu.cuUnitsAtDepth(state.cuDepth));
            // Below the root, a chroma cbf is parsed only when the parent's bit is set; otherwise
            // it stays at the 0 cleared at the root.
            if (trDepth == 0 || ctu.cbfAtDepth(comp, absPartIdx, trDepth - 1))
                m_sbac->parseCbf(ctu, comp, absPartIdx, units, trDepth, lowest, twoHalves);
        }
    }

    if (split) {
        const uint32_t quarter = units / 4;
        for (uint32_t i = 0; i < 4; i++)
            xTransformTree(state, absPartIdx + i * quarter, absPartIdx, log2TrafoSize - 1, trDepth + 1, i);
        // A parent's bit at trDepth is set for each component if any child has one; luma is never
        // coded at split levels, so this is its only source.
        for (int comp = 0; comp < validComponentCount(format); comp++) {
            bool any = false;
            for (uint32_t i = 0; i < 4; i++)
                any = any || ctu.cbfAtDepth(comp, absPartIdx + i * quarter, trDepth + 1);
            if (any)
                ctu.orCbf(1 << trDepth, comp, absPartIdx, units);
        }
        return;
    }

    ctu.setTuDepth(int(trDepth), absPartIdx, tuDepth);
    // Clears the leaf's luma bits before parseCbf or the inferred OR sets them.
    ctu.setCbf(0, 0, absPartIdx, units);
    bool anyChroma = false;
    if (format != CHROMA_400) {
        for (int comp = 1; comp < 3; comp++)
            anyChroma = anyChroma || ctu.cbfAtDepth(comp, absPartIdx, trDepth);
    }
    // Luma cbf is inferred as 1 only for an inter root leaf with no chroma cbf, since rqt_root_cbf
    // already promised some residual.
    if (state.intra || trDepth != 0 || anyChroma)
        m_sbac->parseCbf(ctu, 0, absPartIdx, units, trDepth, trDepth, false);
    else
        ctu.orCbf(1 << trDepth, 0, absPartIdx, units);

    xTransformUnit(state, absPartIdx, baseAbsPartIdx, log2TrafoSize, trDepth, blkIdx);
}

void TDecEntropyFront::xTransformUnit(TransformTreeState& state, uint32_t absPartIdx, uint32_t baseAbsPartIdx,
    uint32_t log2TrafoSize, uint32_t trDepth, uint32_t blkIdx)
{
    TComDataCU& ctu = *state.ctu;
    const TComSlice& slice = ctuSlice(ctu);
    const TComPPS& pps = ctuPps(ctu);
    const ChromaFormat format = ctu.chromaFormat();
    const uint32_t units = ctu.cuUnitsAtDepth(state.cuDepth + trDepth);
    const bool hasChroma = format != CHROMA_400;
    // 4x4 luma blocks of 4:2:0 and 4:2:2 share the chroma blocks of their parent.
    const bool chromaWithParent = hasChroma && format != CHROMA_444 && log2TrafoSize == 2;

    const bool cbfLuma = ctu.cbfAtDepth(0, absPartIdx, trDepth);
    bool cbfChroma = false;
    if (hasChroma) {
        // 4x4 luma blocks sharing parent chroma read the parent's flags: base index, one depth up.
        const uint32_t chromaAt = chromaWithParent ? baseAbsPartIdx : absPartIdx;
        const uint32_t chromaDepth = chromaWithParent ? trDepth - 1 : trDepth;
        for (int comp = 1; comp < 3; comp++)
            cbfChroma = cbfChroma || ctu.cbfAtDepth(comp, chromaAt, chromaDepth);
    }
    // Without any coded block, no QP syntax is read either.
    if (!cbfLuma && !cbfChroma)
        return;

    // Delta QP is read at the first coded TU while pending and stored at the CU's position.
    if (pps.useDQP && *state.dQpPending) {
        parseQp(ctu, state.cuAbsPartIdx, state.cuDepth);
        *state.dQpPending = false;
    }
    // The chroma QP adjustment also needs a chroma cbf and a CU without transquant bypass.
    if (slice.cuChromaQpOffsetEnabledFlag && cbfChroma && *state.chromaQpAdjPending
        && !ctu.transquantBypass(state.cuAbsPartIdx)) {
        parseChromaQpAdjustment(ctu, state.cuAbsPartIdx, state.cuDepth);
        *state.chromaQpAdjPending = false;
    }

    if (cbfLuma)
        xParseCoefficients(
            state, 0, absPartIdx, units, log2TrafoSize, ctu.coeff(0) + componentOffset(ctu, 0, absPartIdx));
    if (!hasChroma)
        return;

    if (!chromaWithParent) {
        // Chroma keeps the luma size in 4:4:4 and is one smaller otherwise; in 4:2:2 that is the
        // width of each square half.
        const uint32_t log2SizeC = format == CHROMA_444 ? log2TrafoSize : log2TrafoSize - 1;
        for (int comp = 1; comp < 3; comp++) {
            // Cross-component alpha is read only when luma has coefficients and the chroma mode is
            // DM or the CU is inter.
            if (pps.rangeExtension.crossComponentPredictionEnabledFlag && cbfLuma
                && (!state.intra || ctu.intraDir(1, absPartIdx) == INTRA_DM_CHROMA)) {
                const int alpha = parseCrossComponentPrediction(*m_sbac, comp == 2);
                ctu.setCcpAlpha(alpha, comp, absPartIdx, units);
            }
            TCoeff* coefficients = ctu.coeff(comp) + componentOffset(ctu, comp, absPartIdx);
            if (format == CHROMA_422) {
                const uint32_t halfUnits = units / 2;
                // Each half covers half the units and has its own cbf at trDepth + 1. Its
                // coefficients follow the first half's 2^(2*log2SizeC), e.g. 64 for log2SizeC 3.
                for (uint32_t half = 0; half < 2; half++) {
                    const uint32_t halfAt = absPartIdx + half * halfUnits;
                    if (ctu.cbfAtDepth(comp, halfAt, trDepth + 1))
                        xParseCoefficients(state, comp, halfAt, halfUnits, log2SizeC,
                            coefficients + half * (1u << (2 * log2SizeC)));
                }
            } else if (ctu.cbfAtDepth(comp, absPartIdx, trDepth)) {
                xParseCoefficients(state, comp, absPartIdx, units, log2SizeC, coefficients);
            }
        }
        return;
    }

    // Shared chroma is parsed once, with the last of the four 4x4 blocks, after all their luma. It
    // covers the parent's units (units * 4); 4:2:2 halves are 4x4, the second at offset 16.
    if (blkIdx != 3)
        return;
    const uint32_t parentUnits = units * 4;
    for (int comp = 1; comp < 3; comp++) {
        TCoeff* coefficients = ctu.coeff(comp) + componentOffset(ctu, comp, baseAbsPartIdx);
        if (format == CHROMA_422) {
            const uint32_t halfUnits = parentUnits / 2;
            for (uint32_t half = 0; half < 2; half++) {
                const uint32_t halfAt = baseAbsPartIdx + half * halfUnits;
                if (ctu.cbfAtDepth(comp, halfAt, trDepth + 1))
                    xParseCoefficients(state, comp, halfAt, halfUnits, 2, coefficients + half * 16);
            }
        } else if (ctu.cbfAtDepth(comp, baseAbsPartIdx, trDepth - 1)) {
            xParseCoefficients(state, comp, baseAbsPartIdx, parentUnits, 2, coefficients);
        }
    }
}

void TDecEntropyFront::xParseCoefficients(TransformTreeState& state, int comp, uint32_t flagsAbsPartIdx,
    uint32_t flagsUnits, uint32_t log2Size, TCoeff* coefficients)
{
    TComDataCU& ctu = *state.ctu;
    const TComSPS& sps = ctuSps(ctu);
    const TComPPS& pps = ctuPps(ctu);
    const ChromaFormat format = ctu.chromaFormat();
    const bool chroma = comp != 0;

    int intraMode = 0;
    if (state.intra) {
        // For intra, the mode decides the scan type and goes on to the residual parser.
        intraMode = ctu.intraDir(chroma ? 1 : 0, flagsAbsPartIdx);
        // Chroma of 4:2:0 and 4:2:2 follows the luma mode of the CU's first
        // PU; 4:4:4 chroma that of its own PU.
        if (chroma && intraMode == INTRA_DM_CHROMA)
            intraMode = ctu.intraDir(0, format == CHROMA_444 ? flagsAbsPartIdx : state.cuAbsPartIdx);
        // 4:2:2 chroma modes are mapped through g_chroma422ModeMap; values of NUM_INTRA_MODES or
        // more are left as they are.
        if (chroma && format == CHROMA_422 && intraMode < NUM_INTRA_MODES)
            intraMode = g_chroma422ModeMap[intraMode];
    }

    ResidualCodingParams params;
    params.log2Size = int(log2Size);
    params.log2MaxTransformSize = sps.quadtreeTULog2MaxSize;
    params.isChroma = chroma;
    params.scanType = coefficientScanType(state.intra, int(log2Size), chroma, int(format), intraMode);
    params.isIntra = state.intra;
    params.intraMode = intraMode;
    params.cuTransquantBypass = ctu.transquantBypass(state.cuAbsPartIdx);
    params.transformSkipEnabled = pps.useTransformSkip;
    params.log2MaxTransformSkipSize = pps.rangeExtension.log2MaxTransformSkipBlockSize;
    params.signDataHidingEnabled = pps.signDataHidingEnabledFlag;
    params.implicitRdpcmEnabled = sps.rangeExtension.rdpcmEnabledFlag[RDPCM_SIGNAL_IMPLICIT];
    params.explicitRdpcmEnabled = sps.rangeExtension.rdpcmEnabledFlag[RDPCM_SIGNAL_EXPLICIT];
    params.transformSkipContextEnabled = sps.rangeExtension.transformSkipContextEnabledFlag;
    params.extendedPrecision = sps.rangeExtension.extendedPrecisionProcessingFlag;
    params.persistentRiceAdaptation = sps.rangeExtension.persistentRiceAdaptationEnabledFlag;
    params.cabacBypassAlignment = sps.rangeExtension.cabacBypassAlignmentEnabledFlag;
    params.bitDepth = sps.bitDepths[chroma ? 1 : 0];

    const ResidualCodingResult result = parseResidualCoding(*m_sbac, params, coefficients);
    // Extents are noted at the block's coefficient offset in the component buffer.
    if (m_extents)
        m_extents->note(
            comp, size_t(coefficients - ctu.coeff(comp)), int(log2Size), result.width, result.height);
    // Transform skip and RDPCM are stored over the flags region, which for 4:2:2 halves is half
    // the block's units.
    ctu.setTransformSkip(result.transformSkip ? 1 : 0, comp, flagsAbsPartIdx, flagsUnits);
    ctu.setRdpcmMode(result.rdpcmMode, comp, flagsAbsPartIdx, flagsUnits);
}
