/*
 * Encodes residual_coding blocks bin by bin, so that the decoder's parser can be checked against
 * an independent writer. scanOrder gives the position lists that both matchHiddenSigns and
 * ResidualTestEncoder walk. matchHiddenSigns adjusts the levels before encoding so that any hidden
 * sign can be recovered from parity. ResidualTestEncoder::encode writes the block flags and last
 * position, then goes over the sub-blocks from last to first, writing significance, greater1,
 * greater2, sign and remaining-level bins. The context pool and statCoeff persist across encode
 * calls, so consecutive blocks share adaptation just as they do in one slice. The caller must
 * finish the encoder's segment afterwards.
 */
#pragma once
// Test-side writer of residual_coding: derives every bin of a block from its
// coefficients following the syntax and the context selection rules
// (flat ctxInc numbering, mapped onto the decoder's context pool only when a
// context is fetched) and codes them with the reference arithmetic encoder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/ContextTables.h"
#include "core/cabac/CabacTestEncoder.h"
#include "dec/ResidualCoding.h"

namespace residualtest {

using cabactest::CabacTestEncoder;
using cabactest::EncoderContext;

// ScanOrder[log2BlockSize][scanIdx] as (x, y) lists, from the scan rules.
inline std::vector<std::pair<int, int>> scanOrder(int blkSize, int scanIdx)
{
    // Diagonal order walks each anti-diagonal from its bottom-left to its top-right. For blkSize 2
    // this gives (0,0), (0,1), (1,0), (1,1).
    std::vector<std::pair<int, int>> order;
    if (scanIdx == 0) {
        for (int d = 0; d <= 2 * (blkSize - 1); d++)
            for (int y = d; y >= 0; y--) {
                const int x = d - y;
                if (x < blkSize && y < blkSize)
                    order.push_back({x, y});
            }
    } else if (scanIdx == 1) {
        // Horizontal order goes row by row; the else branch below gives vertical order, column by
        // column.
        for (int y = 0; y < blkSize; y++)
            for (int x = 0; x < blkSize; x++)
                order.push_back({x, y});
    } else {
        for (int x = 0; x < blkSize; x++)
            for (int y = 0; y < blkSize; y++)
                order.push_back({x, y});
    }
    return order;
}

// The encoder decisions a block's levels do not determine. Each flag only takes effect where its
// syntax element is actually coded.
struct BlockChoice {
    bool transformSkip = false;
    bool explicitRdpcm = false; // explicit_rdpcm_flag
    bool rdpcmVertical = false; // explicit_rdpcm_dir_flag
};

// Makes every sub-block whose first sign is hidden carry that sign in the
// parity of its level sum, as an encoder must.
inline void matchHiddenSigns(const ResidualCodingParams& p, const BlockChoice& choice, std::vector<int32_t>& coeff)
{
    // Blocks coded in bypass never hide signs, so their levels are left untouched.
    if (!p.signDataHidingEnabled || p.cuTransquantBypass)
        return;
    const bool ts = p.transformSkipEnabled && p.log2Size <= p.log2MaxTransformSkipSize && choice.transformSkip;
    const bool explicitFlag = !p.isIntra && p.explicitRdpcmEnabled && ts && choice.explicitRdpcm;
    // Explicit RDPCM, and implicit RDPCM on intra modes 10 and 26 with transform skip, also
    // disable hiding. This is the same condition encode uses for signHidden.
    if (explicitFlag || (p.isIntra && p.implicitRdpcmEnabled && ts && (p.intraMode == 10 || p.intraMode == 26)))
        return;
    const int size = 1 << p.log2Size;
    const auto sub = scanOrder(size >> 2, p.scanType);
    const auto in = scanOrder(4, p.scanType);
    for (const auto& s : sub) {
        int first = -1, last = -1;
        int64_t sum = 0;
        for (int n = 0; n < 16; n++) {
            const int32_t c = coeff[((s.second << 2) + in[n].second) * size + (s.first << 2) + in[n].first];
            if (c != 0) {
                if (first < 0)
                    first = n;
                last = n;
                sum += std::abs(c);
            }
        }
        // A sign is hidden only when the first and last significant positions lie more than three
        // scan positions apart, that is, when at least five positions are spanned.
        if (first < 0 || last - first <= 3)
            continue;
        int32_t& c = coeff[((s.second << 2) + in[first].second) * size + (s.first << 2) + in[first].first];
        // A parity mismatch is fixed by changing the first level's magnitude by one, which flips
        // the parity of the sum. Magnitudes above 1 move towards zero, and magnitude 1 moves away
        // from zero, so the level keeps its sign and never vanishes. For example, 3 becomes 2, -1
        // becomes -2 and 1 becomes 2.
        if ((c < 0) != (sum % 2 == 1))
            c += c > 0 ? (c > 1 ? -1 : 1) : (c < -1 ? 1 : -1);
    }
}

class ResidualTestEncoder {
public:
    // pool: the 202 contexts laid out as the decoder's pool.
    ResidualTestEncoder(CabacTestEncoder& enc, std::vector<EncoderContext>& pool) : m_enc(enc), m_pool(pool) {}

    // StatCoeff[sbType], sbType = 2 * (luma) + (transform skip or bypass).
    uint32_t statCoeff[4] = {0, 0, 0, 0};

    // coeff is in raster order and must contain at least one non-zero level, since the last
    // position is looked up from it. The bins follow syntax order: transform skip, RDPCM flags,
    // last position, then per sub-block the significance, greater1, greater2, sign and
    // remaining-level bins.
    void encode(const ResidualCodingParams& p, const std::vector<int32_t>& coeff, const BlockChoice& choice)
    {
        // Cb and Cr share one context index here, so any chroma block uses cIdx 1.
        const int cIdx = p.isChroma ? 1 : 0;
        const int log2 = p.log2Size;
        const int size = 1 << log2;
        const int scanIdx = p.scanType;

        const bool tsCoded = p.transformSkipEnabled && !p.cuTransquantBypass && log2 <= p.log2MaxTransformSkipSize;
        const bool ts = tsCoded && choice.transformSkip;
        if (tsCoded)
            m_enc.encodeBin(ctx(kCtxTransformSkipFlag, cIdx), ts);
        bool explicitFlag = false;
        // The explicit RDPCM flags exist only for inter blocks coded with transform skip or
        // bypass. Otherwise explicitFlag stays false, which keeps sign hiding possible.
        if (!p.isIntra && p.explicitRdpcmEnabled && (ts || p.cuTransquantBypass)) {
            explicitFlag = choice.explicitRdpcm;
            m_enc.encodeBin(ctx(kCtxExplicitRdpcmFlag, cIdx), explicitFlag);
            if (explicitFlag)
                m_enc.encodeBin(ctx(kCtxExplicitRdpcmDirFlag, cIdx), choice.rdpcmVertical);
        }

        const auto sub = scanOrder(size >> 2, scanIdx);
        const auto in = scanOrder(4, scanIdx);
        auto at = [&](int i, int n) {
            const int x = (sub[i].first << 2) + in[n].first, y = (sub[i].second << 2) + in[n].second;
            return coeff[y * size + x];
        };
        auto posOf = [&](int i, int n) {
            return std::pair<int, int>((sub[i].first << 2) + in[n].first, (sub[i].second << 2) + in[n].second);
        };

        // The loops run in scan order and overwrite on each non-zero level, so they end at the
        // last significant position in scan order.
        int lastSubBlock = -1, lastScanPos = -1;
        for (int i = 0; i < int(sub.size()); i++)
            for (int n = 0; n < 16; n++)
                if (at(i, n) != 0) {
                    lastSubBlock = i;
                    lastScanPos = n;
                }
        const auto [lastX, lastY] = posOf(lastSubBlock, lastScanPos);
        // With the vertical scan the syntax codes the last position with x and y swapped.
        const int codedX = scanIdx == 2 ? lastY : lastX;
        const int codedY = scanIdx == 2 ? lastX : lastY;
        const int prefixX = lastPrefix(codedX), prefixY = lastPrefix(codedY);
        encodeLastPrefix(kCtxLastSigCoeffXPrefix, cIdx, log2, prefixX);
        encodeLastPrefix(kCtxLastSigCoeffYPrefix, cIdx, log2, prefixY);
        // The suffix takes (prefix >> 1) - 1 bypass bins. For example, x = 13 gives prefix 7
        // (minimum 12) and suffix 1 in two bins.
        if (prefixX > 3)
            m_enc.encodeBypassBins(uint32_t(codedX - lastMin(prefixX)), (prefixX >> 1) - 1);
        if (prefixY > 3)
            m_enc.encodeBypassBins(uint32_t(codedY - lastMin(prefixY)), (prefixY >> 1) - 1);

        const int groups = size >> 2;
        std::vector<int> csbf(groups * groups, 0);
        // Neighbours beyond the right or bottom edge count as not coded.
        auto csbfAt = [&](int xS, int yS) { return (xS < groups && yS < groups) ? csbf[yS * groups + xS] : 0; };

        const bool tsCtx = p.transformSkipContextEnabled && (ts || p.cuTransquantBypass);
        // The same sbType that indexes statCoeff; luma without skip is 2.
        const int sbType = 2 * (cIdx == 0 ? 1 : 0) + ((ts || p.cuTransquantBypass) ? 1 : 0);
        const int log2Range = p.extendedPrecision ? std::max(15, p.bitDepth + 6) : 15;
        // Greater1 context state carries from one sub-block to the next within this block, and
        // starts fresh for each call.
        bool greater1Seen = false; // in this block
        int prevGreater1Ctx = 0, prevGreater1Flag = 0;

        for (int i = lastSubBlock; i >= 0; i--) {
            const int xS = sub[i].first, yS = sub[i].second;
            bool inferSbDc = false;
            // coded_sub_block_flag is coded only for sub-blocks strictly between the DC sub-block
            // and the last one; those two are inferred coded.
            if (i < lastSubBlock && i > 0) {
                int any = 0;
                for (int n = 0; n < 16; n++)
                    any |= at(i, n) != 0;
                csbf[yS * groups + xS] = any;
                // The context is 1 when the right or lower neighbour sub-block is coded, otherwise
                // 0.
                const int csbfCtx = std::min(1, csbfAt(xS + 1, yS) + csbfAt(xS, yS + 1));
                m_enc.encodeBin(m_pool[layout(kCtxCodedSubBlockFlag).offset + 2 * cIdx + csbfCtx], any);
                // If every other significance flag in this sub-block turns out to be 0, the DC
                // flag is inferred as 1 and is not written.
                inferSbDc = true;
            } else {
                csbf[yS * groups + xS] = 1;
            }
            // Bit 0 is the right neighbour and bit 1 the lower one, giving the four patterns
            // sigContext distinguishes.
            const int prevCsbf = csbfAt(xS + 1, yS) + 2 * csbfAt(xS, yS + 1);

            bool sig[16] = {};
            // In the last sub-block, scanning starts below lastScanPos, since the last position is
            // already known to be significant.
            for (int n = (i == lastSubBlock) ? lastScanPos - 1 : 15; n >= 0; n--) {
                if (csbf[yS * groups + xS] && (n > 0 || !inferSbDc)) {
                    sig[n] = at(i, n) != 0;
                    const auto [xC, yC] = posOf(i, n);
                    m_enc.encodeBin(sigContext(cIdx, log2, scanIdx, tsCtx, xC, yC, prevCsbf), sig[n]);
                    if (sig[n])
                        inferSbDc = false;
                } else {
                    // Uncoded or inferred flags are still taken from the data, so the later passes
                    // see the right significance.
                    sig[n] = at(i, n) != 0;
                }
            }
            if (i == lastSubBlock)
                sig[lastScanPos] = true;

            int firstSigScanPos = 16, lastSigScanPos = -1, numGreater1Flag = 0, lastGreater1ScanPos = -1;
            bool escapeDataPresent = false;
            int greater1[16] = {}, greater2[16] = {};
            int ctxSet = 0, greater1Ctx = 1;
            bool firstInSubBlock = true;
            for (int n = 15; n >= 0; n--) {
                if (!sig[n])
                    continue;
                // At most eight greater1 flags per sub-block; levels after the eighth always
                // escape from base level 1.
                if (numGreater1Flag < 8) {
                    if (firstInSubBlock) {
                        // Example: for a luma sub-block other than the DC one, ctxSet is 2. It
                        // becomes 3 when the previous greater1 state had ended at context 0, that
                        // is, when a level above 1 had been coded.
                        ctxSet = (i == 0 || cIdx > 0) ? 0 : 2;
                        int lastGreater1Ctx = 1;
                        if (greater1Seen) {
                            lastGreater1Ctx = prevGreater1Ctx;
                            if (lastGreater1Ctx > 0)
                                lastGreater1Ctx = prevGreater1Flag ? 0 : lastGreater1Ctx + 1;
                        }
                        if (lastGreater1Ctx == 0)
                            ctxSet++;
                        greater1Ctx = 1;
                        firstInSubBlock = false;
                    } else if (greater1Ctx > 0) {
                        // Once a level above 1 appears, greater1Ctx stays 0 for the rest of the
                        // sub-block; otherwise it counts up, capped at 3 in ctxInc.
                        greater1Ctx = prevGreater1Flag ? 0 : greater1Ctx + 1;
                    }
                    greater1[n] = std::abs(at(i, n)) > 1;
                    // For example, luma ctxSet 2 with greater1Ctx 1 gives ctxInc 9; chroma adds
                    // 16.
                    const int ctxInc = ctxSet * 4 + std::min(3, greater1Ctx) + (cIdx > 0 ? 16 : 0);
                    m_enc.encodeBin(m_pool[layout(kCtxCoeffAbsLevelGreater1Flag).offset + ctxInc], greater1[n]);
                    greater1Seen = true;
                    prevGreater1Ctx = greater1Ctx;
                    prevGreater1Flag = greater1[n];
                    numGreater1Flag++;
                    // Only the first level above 1 gets a greater2 flag; any later one needs
                    // remaining-level data.
                    if (greater1[n] && lastGreater1ScanPos == -1)
                        lastGreater1ScanPos = n;
                    else if (greater1[n])
                        escapeDataPresent = true;
                } else {
                    escapeDataPresent = true;
                }
                if (lastSigScanPos == -1)
                    lastSigScanPos = n;
                firstSigScanPos = n;
            }
            const bool signHidden = !(p.cuTransquantBypass ||
                                      (p.isIntra && p.implicitRdpcmEnabled && ts && (p.intraMode == 10 || p.intraMode == 26)) ||
                                      explicitFlag) &&
                                    lastSigScanPos - firstSigScanPos > 3;
            if (lastGreater1ScanPos != -1) {
                greater2[lastGreater1ScanPos] = std::abs(at(i, lastGreater1ScanPos)) > 2;
                const int ctxInc = ctxSet + (cIdx > 0 ? 4 : 0);
                m_enc.encodeBin(m_pool[layout(kCtxCoeffAbsLevelGreater2Flag).offset + ctxInc], greater2[lastGreater1ScanPos]);
                if (greater2[lastGreater1ScanPos])
                    escapeDataPresent = true;
            }
            // With alignment on, the sign and escape bypass bins start from an aligned engine
            // state.
            if (p.cabacBypassAlignment && escapeDataPresent)
                m_enc.alignBypass();
            // Signs go in reverse scan order, skipping the first significant position when its
            // sign is hidden.
            for (int n = 15; n >= 0; n--)
                if (sig[n] && (!p.signDataHidingEnabled || !signHidden || n != firstSigScanPos))
                    m_enc.encodeBypass(at(i, n) < 0);

            int numSigCoeff = 0;
            bool firstRemaining = true;
            uint32_t cLastAbsLevel = 0, cLastRiceParam = 0;
            for (int n = 15; n >= 0; n--) {
                if (!sig[n])
                    continue;
                const int baseLevel = 1 + greater1[n] + greater2[n];
                // A remaining level is coded only when the flags are saturated. The threshold is 3
                // at the greater2 position, 2 for the rest of the first eight significant levels,
                // and 1 after them. For example, level 5 at lastGreater1ScanPos has base 3, so
                // remaining is 2; level 1 with greater1 0 has base 1, below 2, and codes nothing.
                if (baseLevel == ((numSigCoeff < 8) ? ((n == lastGreater1ScanPos) ? 3 : 2) : 1)) {
                    const uint32_t remaining = uint32_t(std::abs(at(i, n)) - baseLevel);
                    uint32_t cRiceParam;
                    if (firstRemaining) {
                        cLastAbsLevel = 0;
                        // The first remaining level of each sub-block restarts the Rice parameter,
                        // from statCoeff / 4 when persistent adaptation is on and from 0
                        // otherwise.
                        cLastRiceParam = p.persistentRiceAdaptation ? statCoeff[sbType] / 4 : 0;
                    }
                    // k grows by one when the previous level exceeded 3 << k, capped at 4, or 64
                    // with persistent adaptation. For example, k 0 after a level of 5 gives 1.
                    cRiceParam = std::min<uint32_t>(cLastRiceParam + (cLastAbsLevel > 3u * (1u << cLastRiceParam) ? 1 : 0),
                                                    p.persistentRiceAdaptation ? 64u : 4u);
                    encodeRemaining(remaining, cRiceParam, p.extendedPrecision, log2Range);
                    if (firstRemaining && p.persistentRiceAdaptation) {
                        // Only the first remaining level of each sub-block updates the statistic.
                        // For example, at statCoeff 4, a remaining of 6 or more increments it and
                        // a remaining of 0 decrements it; it never drops below 0.
                        if (remaining >= (3u << (statCoeff[sbType] / 4)))
                            statCoeff[sbType]++;
                        else if (2 * remaining < (1u << (statCoeff[sbType] / 4)) && statCoeff[sbType] > 0)
                            statCoeff[sbType]--;
                    }
                    firstRemaining = false;
                    cLastAbsLevel = uint32_t(baseLevel) + remaining;
                    cLastRiceParam = cRiceParam;
                }
                numSigCoeff++;
            }
        }
    }

    // coeff_abs_level_remaining: prefix TR with cMax 4 << k, then EG(k + 1),
    // limited to log2Range when extended precision is on.
    void encodeRemaining(uint32_t value, uint32_t k, bool extended, int log2Range)
    {
        // The TR part writes value >> k ones, a zero, then the k low bits. For example, k 1 and
        // value 5 give 1, 1, 0 and then bit 1.
        if (value < (4u << k)) {
            for (uint32_t i = 0; i < (value >> k); i++)
                m_enc.encodeBypass(1);
            m_enc.encodeBypass(0);
            m_enc.encodeBypassBins(value & ((1u << k) - 1), int(k));
            return;
        }
        for (int i = 0; i < 4; i++)
            m_enc.encodeBypass(1);
        // Four ones mark the escape; the suffix counts from 4 << k.
        const uint32_t suffix = value - (4u << k);
        if (!extended) {
            m_enc.encodeExpGolomb(suffix, int(k + 1));
            return;
        }
        const uint32_t riceParam = k + 1;
        // The escape prefix is limited to 28 - log2Range ones: 13 for 15 bits, 6 for 22 bits.
        const int maxPreExtLen = 28 - log2Range;
        int preExtLen = 0;
        const uint32_t codeValue = suffix >> riceParam;
        // Prefix ones continue while codeValue exceeds 2^(preExtLen + 1) - 2, so each extra one
        // doubles the span covered.
        while (preExtLen < maxPreExtLen && codeValue > ((2u << preExtLen) - 2)) {
            preExtLen++;
            m_enc.encodeBypass(1);
        }
        int escapeLength;
        // A prefix at its limit has no terminating zero, and a fixed log2Range-bit escape follows.
        if (preExtLen == maxPreExtLen) {
            escapeLength = log2Range;
        } else {
            escapeLength = preExtLen + int(riceParam);
            m_enc.encodeBypass(0);
        }
        // Example: k 0 (riceParam 1) and suffix 5 give codeValue 2, one prefix one and a zero, and
        // then rest 5 - 2 = 3 in two bits, written as 1, 1.
        const uint32_t rest = suffix - (((1u << preExtLen) - 1) << riceParam);
        while (escapeLength-- > 0)
            m_enc.encodeBypass(int((rest >> escapeLength) & 1));
    }

private:
    static const ContextSetLayout& layout(ContextSetId id) { return contextSetLayout(id); }
    EncoderContext& ctx(ContextSetId id, int index) { return m_pool[layout(id).offset + index]; }

    // The largest prefix, up to 9, whose minimum position does not exceed pos. For example, 31
    // gives 9.
    static int lastPrefix(int pos)
    {
        int prefix = 0;
        while (prefix < 9 && lastMin(prefix + 1) <= pos)
            prefix++;
        return prefix;
    }
    // The smallest position coded by a prefix: 0..3 for prefixes 0..3, then 4, 6, 8, 12, 16 and 24
    // for prefixes 4..9.
    static int lastMin(int prefix) { return prefix < 4 ? prefix : (1 << ((prefix >> 1) - 1)) * (2 + (prefix & 1)); }

    void encodeLastPrefix(ContextSetId id, int cIdx, int log2, int prefix)
    {
        // Luma offsets are 0, 3, 6 and 10 for log2 2..5, with shifts 0, 1, 1, 1. Chroma starts at
        // 15 with shift log2 - 2.
        const int ctxOffset = cIdx == 0 ? 3 * (log2 - 2) + ((log2 - 1) >> 2) : 15;
        const int ctxShift = cIdx == 0 ? (log2 + 1) >> 2 : log2 - 2;
        // cMax is 3 for 4x4 and 9 for 32x32. A prefix equal to cMax is written without its
        // terminating zero.
        const int cMax = (log2 << 1) - 1;
        for (int b = 0; b < prefix || (b == prefix && prefix < cMax); b++) {
            int ctxInc = (b >> ctxShift) + ctxOffset;
            // Flat ctxInc 15..17 are the chroma row of the pool.
            m_enc.encodeBin(m_pool[layout(id).offset + ctxInc], b < prefix);
        }
    }

    // Returns the sig_coeff_flag context for position (xC, yC), first as a flat ctxInc and then
    // mapped onto the pool order.
    EncoderContext& sigContext(int cIdx, int log2, int scanIdx, bool tsCtx, int xC, int yC, int prevCsbf)
    {
        static const int ctxIdxMap[15] = {0, 1, 4, 5, 2, 3, 4, 5, 6, 6, 8, 8, 7, 7, 8};
        int sigCtx;
        if (tsCtx) {
            // With the transform-skip context each component uses a single context: luma 42 and
            // chroma 16, which becomes ctxInc 43.
            sigCtx = cIdx == 0 ? 42 : 16;
        } else if (log2 == 2) {
            sigCtx = ctxIdxMap[(yC << 2) + xC];
        } else if (xC + yC == 0) {
            sigCtx = 0;
        } else {
            const int xP = xC & 3, yP = yC & 3;
            // The patterns depend on the neighbours: with none coded the context favours the
            // sub-block's top-left, with only the right one the top rows, with only the lower one
            // the left columns, and with both every position gets 2.
            if (prevCsbf == 0)
                sigCtx = (xP + yP == 0) ? 2 : (xP + yP < 3) ? 1 : 0;
            else if (prevCsbf == 1)
                sigCtx = yP == 0 ? 2 : yP == 1 ? 1 : 0;
            else if (prevCsbf == 2)
                sigCtx = xP == 0 ? 2 : xP == 1 ? 1 : 0;
            else
                sigCtx = 2;
            if (cIdx == 0) {
                // Luma positions outside the first sub-block add 3. The size offset is 9 for
                // diagonal 8x8, 15 for other 8x8 scans and 21 for larger blocks.
                if ((xC >> 2) + (yC >> 2) > 0)
                    sigCtx += 3;
                sigCtx += log2 == 3 ? (scanIdx == 0 ? 9 : 15) : 21;
            } else {
                sigCtx += log2 == 3 ? 9 : 12;
            }
        }
        const int ctxInc = cIdx == 0 ? sigCtx : 27 + sigCtx;
        // Pool layout: luma 0..26, luma transform skip, chroma 27..41, chroma
        // transform skip.
        int poolIndex;
        // Example: a chroma sigCtx of 5 gives ctxInc 32 and pool index 33, while luma transform
        // skip (42) lands at 27.
        if (ctxInc == 42) poolIndex = 27;
        else if (ctxInc == 43) poolIndex = 43;
        else if (ctxInc >= 27) poolIndex = ctxInc + 1;
        else poolIndex = ctxInc;
        return m_pool[layout(kCtxSigCoeffFlag).offset + poolIndex];
    }

    // Both are references, so the caller must keep the encoder and pool alive, and it sees every
    // context update made through them.
    CabacTestEncoder& m_enc;
    std::vector<EncoderContext>& m_pool;
};

} // namespace residualtest
