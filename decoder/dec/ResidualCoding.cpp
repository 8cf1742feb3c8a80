/*
 * Parses one transform block's residual_coding syntax from CABAC into coefficients, alongside
 * helpers for cross-component prediction, scan choice and remaining-level reads. The engine's
 * registers are copied into a local CabacReader and written back by resume when a parse ends.
 * parseResidualCoding reads the skip and RDPCM flags and the last significant position. It then
 * walks the 4x4 groups from the last back to the first, reading coded-group, significance,
 * greater-than-1/2, sign and remaining-level bins. The Rice statistic lives in the TDecSbac and
 * persists across blocks.
 */
#include "dec/ResidualCoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/ScanOrder.h"

namespace {

// Significance-map context set start [channel][4x4, 8x8, NxN, single].
const uint32_t kSigSetStart[2][4] = { { 0, 9, 21, 27 }, { 0, 9, 12, 15 } };
// Context offsets for a non-diagonal 8x8 scan, and for groups after the first in blocks above 4x4,
// by channel.
const uint32_t kNonDiagonal8x8Offset[2] = { 6, 0 };
const uint32_t kNotFirstGroupOffset[2] = { 3, 0 };
// Raster-indexed contexts of a 4x4 block's positions; SigContextTables reorders them into scan
// order.
const uint8_t kSigContextMap4x4[16] = { 0, 1, 4, 5, 2, 3, 4, 5, 6, 6, 8, 8, 7, 7, 8, 8 };
const uint32_t kSigChannelOffset[2] = { 0, 28 };
const uint32_t kGreater1SetStart[2] = { 0, 4 };
// Read only at the block's largest coordinate, where it gives the truncation length of the
// last-position prefix.
const uint8_t kLastGroupIndex[32]
    = { 0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9 };
// lastPosition adds the bypass suffix to the entry of a prefix above 3.
const uint8_t kLastGroupMinimum[10] = { 0, 1, 2, 3, 4, 6, 8, 12, 16, 24 };

// Ceiling for Rice parameters derived from corrupt data, so that no shift
// leaves 64 bits; conforming streams stay far below it.
constexpr uint32_t kMaxRiceParam = 31;

// Reads are split into chunks of at most 32 bins and joined first-read-highest, so 40 bins become
// 32 then 8. A count of 0 returns 0.
inline __attribute__((always_inline)) uint64_t readBypassBits(CabacReader& cabac, uint32_t count)
{
    uint64_t value = 0;
    while (count > 0) {
        const uint32_t chunk = std::min(count, 32u);
        value = (value << chunk) | cabac.decodeBypassBins(int(chunk));
        count -= chunk;
    }
    return value;
}

inline __attribute__((always_inline)) uint32_t readLastPrefix(
    CabacReader& cabac, CabacContext* row, int log2Size, int channel)
{
    // A 32x32 luma block starts at context 10, and shift 1 pairs its bins on one context. Chroma
    // starts at 0 and shares each context over 2^(log2Size - 2) bins.
    const uint32_t offset = channel ? 0 : 3 * (log2Size - 2) + ((log2Size - 1) >> 2);
    const uint32_t shift = channel ? log2Size - 2 : (log2Size + 1) >> 2;
    const uint32_t maxPrefix = kLastGroupIndex[(1 << log2Size) - 1];
    uint32_t prefix = 0;
    // Truncated unary: stops at the first 0 bin, or at maxPrefix without reading a terminator.
    while (prefix < maxPrefix && cabac.decodeBin(row[offset + (prefix >> shift)]))
        prefix++;
    return prefix;
}

inline __attribute__((always_inline)) uint32_t lastPosition(CabacReader& cabac, uint32_t prefix)
{
    if (prefix <= 3)
        return prefix;
    // Prefixes above 3 carry (prefix - 2) >> 1 bypass bits: 1 for prefixes 4 and 5, 3 for 8 and 9.
    return kLastGroupMinimum[prefix] + cabac.decodeBypassBins(int((prefix - 2) >> 1));
}

int readExplicitRdpcm(CabacReader& cabac, const TDecSbac& sbac, int channel)
{
    // Returns 0 without RDPCM, 1 for direction flag 0 and 2 for direction flag 1.
    if (!cabac.decodeBin(sbac.contextSet(kCtxExplicitRdpcmFlag).at(channel, 0)))
        return 0;
    return cabac.decodeBin(sbac.contextSet(kCtxExplicitRdpcmDirFlag).at(channel, 0)) ? 2 : 1;
}

// Significance context inside a 4x4 group of a block larger than 4x4, by the pattern of the
// coded groups to the right (bit 0) and below (bit 1) and the raster position in the group.
constexpr uint8_t kSigGroupContext[4][16] = {
    { 2, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 },
    { 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0 },
    { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 },
};

// Significance contexts (before the block's first context) of the 16 positions
// of a 4x4 group in scan order: [scanType][pattern] for groups of larger
// blocks, [scanType][4] for 4x4 blocks. The DC position of the first group
// uses context 0 outside these tables.
struct SigContextTables {
    uint8_t ctx[NUM_SCAN_TYPES][5][16];
    // Built once on first use, through the function-local static in sigContextTables. Each raster
    // entry is stored at the scan position that visits it, so parsing indexes by scan order.
    SigContextTables()
    {
        for (int scanType = 0; scanType < NUM_SCAN_TYPES; scanType++) {
            const uint16_t* scan = scanTables().ungrouped(2, 2, scanType);
            for (int n = 0; n < 16; n++) {
                for (int pattern = 0; pattern < 4; pattern++)
                    ctx[scanType][pattern][n] = kSigGroupContext[pattern][scan[n]];
                ctx[scanType][4][n] = kSigContextMap4x4[scan[n]];
            }
        }
    }
};

const SigContextTables& sigContextTables()
{
    static const SigContextTables tables;
    return tables;
}

// All zeros, so a single-context block reads every position from contextBase[0].
constexpr uint8_t kSingleContext[16] = {};

inline __attribute__((always_inline)) uint64_t readRemaining(
    CabacReader& cabac, uint32_t k, bool limitedPrefix, int dynamicRange)
{
    // Counts bypass ones up to 32, or up to 32 - dynamicRange when the prefix is limited.
    const uint32_t maxPrefix = limitedPrefix ? uint32_t(32 - dynamicRange) : 32u;
    uint32_t prefix = 0;
    while (prefix < maxPrefix && cabac.decodeBypassBin())
        prefix++;

    // Short prefixes are Rice codes: with k = 1, prefix 2 and suffix bit 1 give (2 << 1) + 1 = 5.
    if (prefix < 3)
        return (uint64_t(prefix) << k) + readBypassBits(cabac, k);

    // Longer ones are exp-Golomb: with k = 0, prefix 4 gives e = 1, a 1-bit suffix and values 4 or
    // 5.
    const uint32_t e = prefix - 3;
    uint32_t suffixLength = e;
    // At the prefix cap the length is fixed instead: dynamicRange 22 caps the prefix at 10 and
    // makes e 7. suffixLength becomes 22 - k, so 22 bits are read in all.
    if (limitedPrefix && int(e) == 29 - dynamicRange)
        suffixLength = uint32_t(std::max(0, dynamicRange - int(k)));
    return readBypassBits(cabac, suffixLength + k) + (((uint64_t(1) << e) + 2) << k);
}

} // namespace

uint64_t readCoeffAbsLevelRemaining(TDecSbac& sbac, uint32_t k, bool limitedPrefix, int dynamicRange)
{
    // Copies the registers out and resumes them afterwards, so the shared readRemaining works on a
    // local reader.
    CabacReader cabac = sbac.engine()->reader();
    const uint64_t value = readRemaining(cabac, k, limitedPrefix, dynamicRange);
    sbac.engine()->resume(cabac);
    return value;
}

int coefficientScanType(bool isIntra, int log2Size, bool isChroma, int chromaFormatIdc, int intraMode)
{
    if (!isIntra)
        return SCAN_DIAG;
    // Mode-dependent scans apply only to intra 4x4 blocks and to intra 8x8 blocks that are luma or
    // 4:4:4 chroma.
    const bool modeDependent = log2Size == 2 || (log2Size == 3 && (!isChroma || chromaFormatIdc == 3));
    if (!modeDependent)
        return SCAN_DIAG;
    // Near-vertical modes 22 to 30 scan horizontally, and near-horizontal modes 6 to 14 scan
    // vertically.
    if (intraMode >= 22 && intraMode <= 30)
        return SCAN_HOR;
    if (intraMode >= 6 && intraMode <= 14)
        return SCAN_VER;
    return SCAN_DIAG;
}

int parseCrossComponentPrediction(TDecSbac& sbac, bool isCr)
{
    // Cr's contexts start 5 entries after Cb's; entry 4 of each group is the sign.
    CabacContext* row = sbac.contextSet(kCtxCrossComponentPrediction).row(0) + (isCr ? 5 : 0);
    uint32_t log2ResScaleAbsPlus1 = 0;
    // Three ones then a 0 give 3 and a magnitude of 1 << 2 = 4. A fourth 1 ends without a
    // terminator.
    while (log2ResScaleAbsPlus1 < 4 && sbac.decodeBin(row[log2ResScaleAbsPlus1]))
        log2ResScaleAbsPlus1++;
    if (log2ResScaleAbsPlus1 == 0)
        return 0;
    const int magnitude = 1 << (log2ResScaleAbsPlus1 - 1);
    return sbac.decodeBin(row[4]) ? -magnitude : magnitude;
}

ResidualCodingResult parseResidualCoding(
    TDecSbac& sbac, const ResidualCodingParams& params, TCoeff* coefficients)
{
    // Returns before the coefficients are cleared or the engine is copied, leaving both as they
    // were.
    if (params.log2Size > params.log2MaxTransformSize || params.log2Size > ScanTables::kMaxLog2Size) {
        // The coding tree never makes such a block; nothing is read.
        return ResidualCodingResult();
    }
    const int channel = params.isChroma ? 1 : 0;
    const int log2Size = params.log2Size;
    const uint32_t size = 1u << log2Size;
    // Only significant positions are written below, so the rest must already be zero.
    std::fill(coefficients, coefficients + size * size, 0);

    // The engine's registers live in locals until the block is read.
    CabacReader cabac = sbac.engine()->reader();
    ResidualCodingResult result;
    bool signHiding = params.signDataHidingEnabled;
    // Bypass CUs never hide signs. For inter ones explicit RDPCM is read here, because
    // transform_skip_flag is not coded for them.
    if (params.cuTransquantBypass) {
        signHiding = false;
        if (!params.isIntra && params.explicitRdpcmEnabled)
            result.rdpcmMode = readExplicitRdpcm(cabac, sbac, channel);
    }
    // transform_skip_flag is coded only for non-bypass blocks no larger than
    // log2MaxTransformSkipSize.
    if (params.transformSkipEnabled && !params.cuTransquantBypass
        && log2Size <= params.log2MaxTransformSkipSize) {
        result.transformSkip = cabac.decodeBin(sbac.contextSet(kCtxTransformSkipFlag).at(channel, 0)) != 0;
        // Hiding is disabled only when RDPCM is actually used.
        if (result.transformSkip && !params.isIntra && params.explicitRdpcmEnabled) {
            result.rdpcmMode = readExplicitRdpcm(cabac, sbac, channel);
            if (result.rdpcmMode != 0)
                signHiding = false;
        }
    }
    // Implicit RDPCM covers only modes 10 and 26 of intra skipped blocks, and then hiding is off.
    if (params.isIntra && params.implicitRdpcmEnabled && result.transformSkip
        && (params.intraMode == 10 || params.intraMode == 26))
        signHiding = false;

    // Per-block coding parameters.
    const int scanType = params.scanType;
    const bool skippedOrBypass = result.transformSkip || params.cuTransquantBypass;
    // With the transform-skip context option, skipped or bypassed blocks use one significance
    // context everywhere.
    const bool singleContext = params.transformSkipContextEnabled && skippedOrBypass;
    uint32_t firstContext;
    if (singleContext)
        firstContext = kSigSetStart[channel][3];
    else if (log2Size == 2)
        firstContext = kSigSetStart[channel][0];
    else if (log2Size == 3)
        firstContext
            = kSigSetStart[channel][1] + (scanType != SCAN_DIAG ? kNonDiagonal8x8Offset[channel] : 0);
    else
        firstContext = kSigSetStart[channel][2];
    const auto& sigTables = sigContextTables().ctx[scanType];

    // scan lists raster positions group by group, 16 per group; groupScan orders the groups
    // themselves.
    const uint16_t* scan = scanTables().grouped(log2Size, log2Size, scanType);
    const int log2Groups = log2Size - 2;
    const uint32_t groupsPerRow = 1u << log2Groups;
    const uint16_t* groupScan = scanTables().ungrouped(log2Groups, log2Groups, scanType);

    // Last significant position.
    const uint32_t prefixX
        = readLastPrefix(cabac, sbac.contextSet(kCtxLastSigCoeffXPrefix).row(channel), log2Size, channel);
    const uint32_t prefixY
        = readLastPrefix(cabac, sbac.contextSet(kCtxLastSigCoeffYPrefix).row(channel), log2Size, channel);
    uint32_t lastX = lastPosition(cabac, prefixX);
    uint32_t lastY = lastPosition(cabac, prefixY);
    // Vertical scans code the last position with x and y exchanged.
    if (scanType == SCAN_VER)
        std::swap(lastX, lastY);
    // Its scan position: its group in the group scan, then its place in the group.
    const uint32_t lastRaster = lastY * size + lastX;
    const uint32_t lastGroupRaster = (lastY >> 2) * groupsPerRow + (lastX >> 2);
    const int positions = int(size * size);
    int lastScanPos = 0;
    // Jumps a group at a time to the group holding the last position, then steps inside it. If
    // nothing matches, it stops at the final position.
    while (lastScanPos < positions && groupScan[lastScanPos >> 4] != lastGroupRaster)
        lastScanPos += 16;
    while (lastScanPos < positions - 1 && scan[lastScanPos] != lastRaster)
        lastScanPos++;

    CabacContext* csbfRow = sbac.contextSet(kCtxCodedSubBlockFlag).row(channel);
    CabacContext* sigRow = sbac.contextSet(kCtxSigCoeffFlag).row(0) + kSigChannelOffset[channel];
    CabacContext* greater1Row = sbac.contextSet(kCtxCoeffAbsLevelGreater1Flag).row(0);
    CabacContext* greater2Row = sbac.contextSet(kCtxCoeffAbsLevelGreater2Flag).row(0);

    // One statistic each for luma and chroma, split by whether the block is skipped or bypassed.
    const int statIndex = (channel ? 2 : 0) + (skippedOrBypass ? 1 : 0);
    uint32_t& riceStatistic = sbac.riceStatistic(statIndex);
    // With extended precision at bit depth 12 the range is 18 bits, so levels are clamped to
    // -262144..262143.
    const int dynamicRange = params.extendedPrecision ? std::max(15, params.bitDepth + 6) : 15;
    const int64_t coeffMin = -(int64_t(1) << dynamicRange);
    const int64_t coeffMax = (int64_t(1) << dynamicRange) - 1;

    // One coded flag per group, by raster position; 64 covers the 8x8 groups of a 32x32 block.
    uint8_t groupFlags[64] = {};
    // Carried from each group to the next to pick its greater-than-1 context set.
    uint32_t c1 = 1;
    uint32_t extentX = 0, extentY = 0; // largest column and row with a level
    const int lastGroup = lastScanPos >> 4;

    for (int group = lastGroup; group >= 0; group--) {
        // Each group starts from statistic / 4: a statistic of 10 gives Rice parameter 2.
        uint32_t riceParam = params.persistentRiceAdaptation ? std::min(riceStatistic / 4, kMaxRiceParam) : 0;
        bool statisticPending = params.persistentRiceAdaptation;

        const uint32_t groupRaster = groupScan[group];
        const uint32_t gx = groupRaster & (groupsPerRow - 1);
        const uint32_t gy = groupRaster >> log2Groups;
        // Groups not yet visited read 0 from the zeroed array, and neighbours outside the block
        // count as 0.
        const uint32_t right = gx + 1 < groupsPerRow ? groupFlags[groupRaster + 1] : 0;
        const uint32_t below = gy + 1 < groupsPerRow ? groupFlags[groupRaster + groupsPerRow] : 0;
        const int firstPos = group << 4;

        int sigPos[16];
        int count = 0;
        int pos = firstPos + 15;
        bool inferFirst = false;
        uint32_t groupFlag = 1;
        // The last position is known significant, so parsing resumes just before it. Group 0
        // counts as coded. Other groups read a flag whose context is 1 when either neighbour is
        // coded.
        if (group == lastGroup) {
            sigPos[count++] = lastScanPos;
            pos = lastScanPos - 1;
        } else if (group > 0) {
            groupFlag = cabac.decodeBin(csbfRow[(right | below) ? 1 : 0]);
            // A coded group where no position above its first turned out significant has its first
            // position inferred.
            inferFirst = groupFlag != 0;
        }
        groupFlags[groupRaster] = uint8_t(groupFlag);
        if (!groupFlag)
            continue;

        const uint32_t pattern = right + 2 * below;
        // Contexts of the group's positions: sigRow[contextBase + groupContexts[n]].
        const uint8_t* groupContexts = singleContext ? kSingleContext
            : log2Size == 2                          ? sigTables[4]
                                                     : sigTables[pattern];
        CabacContext* contextBase = sigRow + firstContext
            + (!singleContext && log2Size > 2 && group > 0 ? kNotFirstGroupOffset[channel] : 0);
        // The DC position has a context of its own (not with a single context).
        const int dcPos = group == 0 && !singleContext ? 0 : -1;
        for (; pos >= firstPos; pos--) {
            uint32_t sig;
            if (pos == firstPos && inferFirst && count == 0)
                sig = 1;
            else if (pos == dcPos)
                sig = cabac.decodeBin(sigRow[0]);
            else
                sig = cabac.decodeBin(contextBase[groupContexts[pos - firstPos]]);
            if (sig)
                sigPos[count++] = pos;
        }
        if (count == 0)
            continue;

        // Greater-than-1 and greater-than-2 flags.
        const bool hideSign = signHiding && sigPos[0] - sigPos[count - 1] >= 4;
        // Luma groups other than group 0 use sets 2 and 3. The set moves up one when the previous
        // group ended with c1 at 0, that is, with a level above 1.
        const uint32_t ctxSet
            = ((channel == 0 && group != 0) ? 2 : 0) + kGreater1SetStart[channel] + (c1 == 0 ? 1 : 0);
        c1 = 1;
        uint64_t absLevel[16];
        std::fill(absLevel, absLevel + count, 1);
        int firstGreater1 = -1;
        bool escapeData = count > 8;
        // Only the first 8 significant positions get a flag. c1 picks the context, rising from 1
        // to 3 on zeros and staying 0 after the first 1.
        for (int i = 0; i < std::min(count, 8); i++) {
            if (cabac.decodeBin(greater1Row[ctxSet * 4 + c1])) {
                absLevel[i] = 2;
                c1 = 0;
                if (firstGreater1 < 0)
                    firstGreater1 = i;
                else
                    escapeData = true;
            } else if (c1 > 0 && c1 < 3) {
                c1++;
            }
        }
        if (firstGreater1 >= 0 && cabac.decodeBin(greater2Row[ctxSet])) {
            absLevel[firstGreater1] = 3;
            escapeData = true;
        }

        if (escapeData && params.cabacBypassAlignment)
            cabac.alignBypass();

        const int signCount = hideSign ? count - 1 : count;
        // All signs are read in one batch, the first significant position in the highest bit; a
        // hidden sign is not read.
        const uint32_t signs = cabac.decodeBypassBins(signCount);

        if (escapeData) {
            bool noLevelAbove1 = true;
            for (int i = 0; i < count; i++) {
                // The base is 3 among the first 8 until a level of 2 or more has passed, 2 after
                // that, and 1 beyond the eighth. Only a level equal to its base has a remaining
                // part. A 2 at the first greater-than-1 position meets base 3 and reads nothing.
                const uint64_t baseLevel = i < 8 ? (noLevelAbove1 ? 3 : 2) : 1;
                if (absLevel[i] == baseLevel) {
                    const uint64_t remaining
                        = readRemaining(cabac, riceParam, params.extendedPrecision, dynamicRange);
                    absLevel[i] = baseLevel + remaining;
                    checkCoeffLevel(sbac.rangeFaults, absLevel[i], dynamicRange);
                    // Only the group's first remaining level updates the statistic. At 8 (shift
                    // 2), remaining 12 or more raises it to 9, and remaining 0 or 1 lowers it to
                    // 7.
                    if (statisticPending) {
                        const uint32_t statShift = std::min(riceStatistic / 4, kMaxRiceParam);
                        if (remaining >= (uint64_t(3) << statShift))
                            riceStatistic++;
                        else if (2 * remaining < (uint64_t(1) << statShift) && riceStatistic > 0)
                            riceStatistic--;
                        statisticPending = false;
                    }
                    // For example, at riceParam 1 a level of 7 exceeds 6 and moves it to 2.
                    if (absLevel[i] > (uint64_t(3) << riceParam))
                        riceParam
                            = std::min(riceParam + 1, params.persistentRiceAdaptation ? kMaxRiceParam : 4u);
                }
                if (absLevel[i] >= 2)
                    noLevelAbove1 = false;
            }
        }

        uint64_t sum = 0;
        for (int i = 0; i < count; i++) {
            sum += absLevel[i];
            bool negative;
            // The hidden sign belongs to the lowest scan position and is negative when the group's
            // level sum is odd.
            if (hideSign && i == count - 1)
                negative = (sum & 1) != 0;
            else
                negative = ((signs >> (signCount - 1 - i)) & 1) != 0;
            const int64_t level = negative ? -int64_t(absLevel[i]) : int64_t(absLevel[i]);
            const uint32_t raster = scan[sigPos[i]];
            coefficients[raster] = TCoeff(std::clamp(level, coeffMin, coeffMax));
            // Tracks the largest column and row with a level across all groups, in raster
            // coordinates.
            extentX = std::max(extentX, raster & (size - 1));
            extentY = std::max(extentY, raster >> log2Size);
        }
    }
    // The last position always holds a level.
    result.width = int(extentX) + 1;
    result.height = int(extentY) + 1;
    // Writes the local registers back into the engine.
    sbac.engine()->resume(cabac);
    return result;
}
