// Coding-unit level syntax elements: split, bypass, skip, prediction and
// partition modes, PCM, intra modes and the QP syntax.

#include <utility>

#include "common/IntraTables.h"
#include "common/TComPicSym.h"
#include "dec/TDecParseHelpers.h"
#include "dec/TDecSbac.h"

namespace {

// Every neighbour lookup in this file passes this restriction, so the context selection and the
// MPM candidates follow the same availability rule.
const NeighbourRestriction kSameSliceAndTile{true, true};

// Intra luma mode of a neighbouring unit as a most-probable-mode candidate.
int candidateMode(const NeighbourUnit& nb)
{
    // A missing neighbour, an inter neighbour and a PCM neighbour all count as DC. Channel 0 is
    // luma, the same channel that parsePrevIntraLumaPredFlags writes.
    if (!nb || nb.cu->predMode(nb.unit) != MODE_INTRA || nb.cu->pcmFlag(nb.unit))
        return INTRA_DC;
    return nb.cu->intraDir(0, nb.unit);
}

void mostProbableModes(int left, int above, int modes[3])
{
    // When the two candidates are equal and below 2, the default list is used. An equal angular
    // mode is followed by its two adjacent angles, which wrap within 2..33: left 2 gives 2, 33, 3,
    // and left 33 gives 33, 32, 2.
    if (left == above) {
        if (left < 2) {
            modes[0] = INTRA_PLANAR;
            modes[1] = INTRA_DC;
            modes[2] = INTRA_VER;
        } else {
            modes[0] = left;
            modes[1] = 2 + ((left + 29) % 32);
            modes[2] = 2 + ((left - 2 + 1) % 32);
        }
        return;
    }
    // The two candidates differ, so both are kept. The third is the first of planar, DC and
    // vertical that is not already in the list.
    modes[0] = left;
    modes[1] = above;
    if (left != INTRA_PLANAR && above != INTRA_PLANAR)
        modes[2] = INTRA_PLANAR;
    else if (left != INTRA_DC && above != INTRA_DC)
        modes[2] = INTRA_DC;
    else
        modes[2] = INTRA_VER;
}

// The candidates are sorted in ascending order so that each increment can carry the mode past a
// later candidate. Remainder 5 with candidates {26, 0, 1} becomes 6, then 7, and stays 7 because 7
// < 26.
int modeFromRemainder(int remainder, const int candidates[3])
{
    int sorted[3] = {candidates[0], candidates[1], candidates[2]};
    if (sorted[0] > sorted[1])
        std::swap(sorted[0], sorted[1]);
    if (sorted[0] > sorted[2])
        std::swap(sorted[0], sorted[2]);
    if (sorted[1] > sorted[2])
        std::swap(sorted[1], sorted[2]);
    int mode = remainder;
    for (int i = 0; i < 3; i++) {
        if (mode >= sorted[i])
            mode++;
    }
    return mode;
}


} // namespace

void TDecSbac::parseSplitCuFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    const TComSPS& sps = ctuSps(ctu);
    // At the minimum CB size no flag is coded: the split is inferred as 0 and the depth is
    // recorded unchanged.
    if (depth >= sps.log2DiffMaxMinCodingBlockSize) {
        ctu.setCuDepth(int(depth), absPartIdx);
        return;
    }
    // ctxInc counts the available left and above neighbours that are deeper than this CU, so it is
    // 0, 1 or 2.
    uint32_t ctxInc = 0;
    const NeighbourUnit left = ctu.leftNeighbour(absPartIdx, kSameSliceAndTile);
    if (left && left.cu->cuDepth(left.unit) > depth)
        ctxInc++;
    const NeighbourUnit above = ctu.aboveNeighbour(absPartIdx, kSameSliceAndTile);
    if (above && above.cu->cuDepth(above.unit) > depth)
        ctxInc++;
    const uint32_t split = decodeBin(contextSet(kCtxSplitCuFlag).at(0, int(ctxInc)));
    ctu.setCuDepth(int(depth + split), absPartIdx);
}

void TDecSbac::parseCuTransquantBypassFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    const uint32_t flag = decodeBin(contextSet(kCtxCuTransquantBypassFlag).at(0, 0));
    ctu.setTransquantBypass(flag != 0, absPartIdx, depth);
    ctu.setCuRegion(ctu.captures().se_cu_transquant_bypass_flag, uint8_t(flag), absPartIdx, depth);
}

void TDecSbac::parseCuSkipFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    // Intra slices code no skip flag, and this returns without writing anything.
    if (ctuSlice(ctu).isIntra())
        return;
    uint32_t ctxInc = 0;
    const NeighbourUnit left = ctu.leftNeighbour(absPartIdx, kSameSliceAndTile);
    if (left && left.cu->skipFlag(left.unit))
        ctxInc++;
    const NeighbourUnit above = ctu.aboveNeighbour(absPartIdx, kSameSliceAndTile);
    if (above && above.cu->skipFlag(above.unit))
        ctxInc++;
    const uint32_t skip = decodeBin(contextSet(kCtxCuSkipFlag).at(0, int(ctxInc)));
    // A non-skipped CU leaves all state for the later CU parsers to set.
    if (!skip)
        return;
    // CU side in samples: a 64-wide CTU at depth 2 gives 16.
    const int size = int(ctu.ctuWidth() >> depth);
    ctu.setSkipFlag(true, absPartIdx, depth);
    ctu.setPredMode(MODE_INTER, absPartIdx, depth);
    ctu.setParsedPredMode(MODE_INTER, absPartIdx, depth);
    ctu.setPartSize(PART_2Nx2N, absPartIdx, depth);
    ctu.setSize(size, size, absPartIdx, depth);
    ctu.setMergeFlag(true, absPartIdx, depth, 0);
    ctu.setCuRegion(ctu.captures().se_cu_skip_flag, uint8_t(1), absPartIdx, depth);
}

void TDecSbac::parsePredModeFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    // In intra slices no bin is read and no capture is written; the mode is simply intra.
    int mode = MODE_INTRA;
    if (!ctuSlice(ctu).isIntra()) {
        const uint32_t flag = decodeBin(contextSet(kCtxPredModeFlag).at(0, 0));
        mode = flag ? MODE_INTRA : MODE_INTER;
        ctu.setCuRegion(ctu.captures().se_pred_mode_flag, uint8_t(flag), absPartIdx, depth);
    }
    ctu.setPredMode(mode, absPartIdx, depth);
    ctu.setParsedPredMode(mode, absPartIdx, depth);
}

void TDecSbac::parsePartMode(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    const TComSPS& sps = ctuSps(ctu);
    const CabacContextSet& ctx = contextSet(kCtxPartMode);
    const bool atMinSize = depth == sps.log2DiffMaxMinCodingBlockSize;
    // With a 64-wide CTU, depth 3 gives log2CbSize 3, which is an 8x8 CU.
    const uint32_t log2CbSize = log2Of(ctu.ctuWidth()) - depth;
    int mode = PART_2Nx2N;

    // An intra CU codes a bin only at the minimum size (1 gives 2Nx2N, 0 gives NxN). Larger intra
    // CUs stay 2Nx2N.
    if (ctu.predMode(absPartIdx) == MODE_INTRA) {
        if (atMinSize)
            mode = decodeBin(ctx.at(0, 0)) ? PART_2Nx2N : PART_NxN;
    } else if (!decodeBin(ctx.at(0, 0))) {
        // At the minimum size an inter CU reads a context-1 bin, where 1 means 2NxN. An 8x8 CU
        // then ends with Nx2N; larger CUs read a context-2 bin to choose between Nx2N and NxN.
        if (atMinSize) {
            if (decodeBin(ctx.at(0, 1)))
                mode = PART_2NxN;
            else if (log2CbSize == 3)
                mode = PART_Nx2N;
            else
                mode = decodeBin(ctx.at(0, 2)) ? PART_Nx2N : PART_NxN;
        } else {
            // Above the minimum size the context-1 bin picks the direction. With AMP, a 0 on the
            // context-3 bin selects an asymmetric split, and one bypass bin then picks which side
            // it falls on.
            const bool horizontal = decodeBin(ctx.at(0, 1)) != 0;
            if (sps.useAMP && !decodeBin(ctx.at(0, 3))) {
                const uint32_t second = decodeBypassBin();
                mode = horizontal ? (second ? PART_2NxnD : PART_2NxnU) : (second ? PART_nRx2N : PART_nLx2N);
            } else {
                mode = horizontal ? PART_2NxN : PART_Nx2N;
            }
        }
    }

    const int size = int(ctu.ctuWidth() >> depth);
    ctu.setPartSize(mode, absPartIdx, depth);
    ctu.setSize(size, size, absPartIdx, depth);
    // An intra NxN CU starts its transform tree at depth 1, so the tree is split once into four.
    if (ctu.predMode(absPartIdx) == MODE_INTRA)
        ctu.setTuDepth(mode == PART_NxN ? 1 : 0, absPartIdx, depth);
    // The capture holds the resulting partition value, not the bins that were decoded.
    ctu.setCuRegion(ctu.captures().se_part_mode, uint8_t(mode), absPartIdx, depth);
}

bool TDecSbac::parsePcmFlagAndSamples(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    uint32_t flag = 0;
    // pcm_flag is a terminating bin, not a context-coded one.
    m_engine->decodeTerminatingBin(flag);
    ctu.setCuRegion(ctu.captures().se_pcm_flag, uint8_t(flag), absPartIdx, depth);
    if (!flag)
        return false;

    const TComSPS& sps = ctuSps(ctu);
    const ChromaFormat format = ctu.chromaFormat();
    const uint32_t size = ctu.ctuWidth() >> depth;
    // Each component's block is scaled by its subsampling shifts: a 16x16 CU in 4:2:0 has 8x8
    // chroma blocks.
    for (int comp = 0; comp < validComponentCount(format); comp++) {
        const uint32_t width = size >> componentShiftX(format, comp);
        const uint32_t height = size >> componentShiftY(format, comp);
        // Luma uses PCM bit depth 0, and both chroma components use depth 1.
        const int bits = int(sps.pcmBitDepths[comp == 0 ? 0 : 1]);
        Pel* samples = ctu.pcmSample(comp) + componentOffset(ctu, comp, absPartIdx);
        for (uint32_t i = 0; i < width * height; i++) {
            uint32_t value = 0;
            m_engine->readPcmBits(bits, value);
            samples[i] = Pel(value);
        }
    }
    // After the raw samples the arithmetic engine must be restarted before it can decode the next
    // bin.
    m_engine->start();

    const int cuSize = int(size);
    ctu.setPartSize(PART_2Nx2N, absPartIdx, depth);
    ctu.setSize(cuSize, cuSize, absPartIdx, depth);
    ctu.setTuDepth(0, absPartIdx, depth);
    ctu.setPcmFlag(true, absPartIdx, depth);
    return true;
}

void TDecSbac::parsePrevIntraLumaPredFlags(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    // NxN gives four PUs, each one depth below the CU. puUnits is the number of z-scan units in
    // each PU.
    const bool quarters = ctu.partSize(absPartIdx) == PART_NxN;
    const int puCount = quarters ? 4 : 1;
    const uint32_t puDepth = quarters ? depth + 1 : depth;
    const uint32_t puUnits = ctu.cuUnitsAtDepth(puDepth);
    const SyntaxCaptures& se = ctu.captures();

    // All prev_intra_luma_pred_flag bins come first in the stream, before any mpm_idx or
    // remainder. Reading them interleaved per PU would take the wrong bins.
    uint32_t flags[4] = {};
    for (int i = 0; i < puCount; i++)
        flags[i] = decodeBin(contextSet(kCtxPrevIntraLumaPredFlag).at(0, 0));

    for (int i = 0; i < puCount; i++) {
        // PU i starts i*puUnits units after the CU's start in z-scan order.
        const uint32_t puFirst = absPartIdx + uint32_t(i) * puUnits;
        int candidates[3];
        // The mode of each PU is stored before the next PU is processed, so a later PU inside the
        // same CU sees the modes of earlier PUs as candidates.
        mostProbableModes(candidateMode(ctu.leftNeighbour(puFirst, kSameSliceAndTile)),
                          candidateMode(ctu.aboveNeighbour(puFirst, kSameSliceAndTile, true)), candidates);
        int mode;
        ctu.setCuRegion(se.se_prev_intra_luma_pred_flag[i], uint8_t(flags[i]), absPartIdx, puDepth);
        if (flags[i]) {
            // mpm_idx is truncated unary in bypass bins: 0 gives 0, 10 gives 1 and 11 gives 2.
            uint32_t mpmIdx = decodeBypassBin();
            if (mpmIdx)
                mpmIdx += decodeBypassBin();
            mode = candidates[mpmIdx];
            ctu.setCuRegion(se.se_mpm_idx[i], uint8_t(mpmIdx), absPartIdx, puDepth);
        } else {
            // The remainder is 5 bypass bins, 0..31, counted over the modes that are not
            // candidates.
            const uint32_t remainder = decodeBypassBins(5);
            mode = modeFromRemainder(int(remainder), candidates);
            ctu.setCuRegion(se.se_rem_intra_luma_pred_mode[i], uint8_t(remainder), absPartIdx, puDepth);
        }
        ctu.setIntraDir(0, mode, puFirst, puDepth);
    }
}

void TDecSbac::parseIntraChromaPredMode(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    int mode = INTRA_DM_CHROMA;
    // A 0 bin keeps the chroma mode derived from luma. Otherwise two bypass bins pick one of four
    // modes, and a pick equal to the luma mode at absPartIdx is replaced by INTRA_ANGULAR_LAST.
    if (decodeBin(contextSet(kCtxIntraChromaPredMode).at(0, 0))) {
        static const int kModes[4] = {INTRA_PLANAR, INTRA_VER, INTRA_HOR, INTRA_DC};
        mode = kModes[decodeBypassBins(2)];
        if (mode == ctu.intraDir(0, absPartIdx))
            mode = INTRA_ANGULAR_LAST;
    }
    ctu.setIntraDir(1, mode, absPartIdx, depth);
    ctu.setCuRegion(ctu.captures().se_intra_chroma_pred_mode, uint8_t(mode), absPartIdx, depth);
}

void TDecSbac::parseCuQpDelta(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    uint32_t absValue = 0;
    // The prefix is truncated unary with cMax 5. Its first bin uses context 0 and all later bins
    // use context 1.
    readTruncatedUnary(absValue, contextSet(kCtxCuQpDeltaAbs).row(0), 1, 5);
    // The prefix can be at most 5, so this runs only for a prefix of exactly 5; the EG0 suffix is
    // then added on top.
    if (absValue >= 5) {
        uint32_t suffix = 0;
        readExpGolombBypass(suffix, 0);
        absValue += suffix;
    }
    const SyntaxCaptures& se = ctu.captures();
    ctu.setCuRegion(se.se_cu_qp_delta_abs, uint8_t(absValue), absPartIdx, depth);
    int delta = int(absValue);
    if (absValue) {
        // A sign bin is coded only for a non-zero value.
        const uint32_t sign = decodeBypassBin();
        ctu.setCuRegion(se.se_cu_qp_sign_flag, uint8_t(sign), absPartIdx, depth);
        if (sign)
            delta = -delta;
        checkCuQpDelta(rangeFaults, absValue, sign, ctuSps(ctu).qpBDOffset[0]);
    }
    const int qpBdOffset = ctuSps(ctu).qpBDOffset[0];
    const int predicted = ctu.qp(absPartIdx);
    // Corrupt data can give any delta; keep the sum well inside int range.
    const long long sum = (long long)predicted + delta + 52 + 2 * qpBdOffset;
    const long long modulus = 52 + qpBdOffset;
    long long wrapped = sum % modulus;
    // C++ % takes the sign of the dividend, so a sum made negative by a large negative delta has
    // to be moved back into the range.
    if (wrapped < 0)
        wrapped += modulus;
    const int qp = int(wrapped) - qpBdOffset;
    ctu.setQp(qp, absPartIdx, depth);
    ctu.setCodedQp(qp);
}

void TDecSbac::parseCuChromaQpOffset(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    const SyntaxCaptures& se = ctu.captures();
    const uint32_t flag = decodeBin(contextSet(kCtxCuChromaQpOffsetFlag).at(0, 0));
    ctu.setCuRegion(se.se_cu_chroma_qp_offset_flag, uint8_t(flag), absPartIdx, depth);
    int adjustment = 0;
    if (flag) {
        // The index is coded only when the list has more than one entry; otherwise it is 0. The
        // adjustment is index+1, so 0 means the flag was off.
        const int listLength = ctuPps(ctu).rangeExtension.chromaQpOffsetListLen;
        uint32_t index = 0;
        if (listLength > 1) {
            // Offset 0 makes every bin of the index use the first context.
            readTruncatedUnary(index, contextSet(kCtxCuChromaQpOffsetIdx).row(0), 0, uint32_t(listLength - 1));
            ctu.setCuRegion(se.se_cu_chroma_qp_offset_idx, uint8_t(index), absPartIdx, depth);
        }
        adjustment = int(index) + 1;
    }
    ctu.setChromaQpAdj(adjustment, absPartIdx, depth);
    ctu.setCodedChromaQpAdj(adjustment);
}

uint32_t TDecSbac::parseTerminatingBit()
{
    uint32_t bin = 0;
    m_engine->decodeTerminatingBin(bin);
    // After a 1 bin the engine finishes, and the bitstream, if one is set, is moved to a byte
    // boundary before the next read.
    if (bin) {
        m_engine->finish();
        if (m_bitstream)
            m_bitstream->skipToByteBoundary();
    }
    return bin;
}
