/*
 * Turns parsed coefficient levels into scaled transform coefficients. levelScalingOf folds QP, bit
 * depth and block size into one scale, shift and clamp range, which dequantizeBlock applies to
 * every entry and dequantizeSparse only to the non-zero corner nonZeroExtent finds. The chroma QP
 * helpers derive the QP that feeds this scaling, and ScalingFactorTables precomputes
 * fillScalingFactors for every size and matrix, rebuilding only when the scaling lists differ.
 */
#include "common/Dequant.h"

#include "common/TComScalingList.h"

#include <algorithm>

const int g_levelScale[6] = { 40, 45, 51, 57, 64, 72 };

namespace {

// QpC for qPi 30..43 when chroma is subsampled in both directions.
const int kChromaQp420[14] = { 29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37 };

} // namespace

int maxLog2TrDynamicRange(int bitDepth, bool extendedPrecision)
{
    // E.g. 12 bits with extended precision give 18, while 8 bits still give 15.
    return extendedPrecision ? std::max(15, bitDepth + 6) : 15;
}

int chromaQpIndex(int qpY, int offsets, int qpBdOffsetC)
{
    return std::clamp(qpY + offsets, -qpBdOffsetC, 57);
}

// E.g. in 4:2:0, qPi 35 maps to 33 and 44 to 38; other formats only cap at 51.
int chromaQpFromIndex(int qPi, int chromaArrayType)
{
    if (chromaArrayType != 1)
        return std::min(qPi, 51);
    if (qPi < 30)
        return qPi;
    if (qPi > 43)
        return qPi - 6;
    return kChromaQp420[qPi - 30];
}

int chromaQpPrime(int qpY, int offsets, int qpBdOffsetC, int chromaArrayType)
{
    return chromaQpFromIndex(chromaQpIndex(qpY, offsets, qpBdOffsetC), chromaArrayType) + qpBdOffsetC;
}

namespace {

// Scaling of one block's levels: range, level scale and shift for its QP.
struct LevelScaling {
    int log2Size;
    int64_t coeffMin, coeffMax;
    int64_t scale, round;
    int bdShift;
    bool flat;

    // The level is clipped before the multiply and the product clipped again after the rounded
    // shift; a flat block passes factor 16.
    TCoeff apply(TCoeff level, int64_t factor) const
    {
        const int64_t clipped = std::clamp<int64_t>(level, coeffMin, coeffMax);
        return TCoeff(std::clamp((clipped * factor * scale + round) >> bdShift, coeffMin, coeffMax));
    }
};

LevelScaling levelScalingOf(const DequantParams& params)
{
    LevelScaling s;
    s.log2Size = std::clamp(params.log2Size, 2, 5);
    const int bitDepth = std::clamp(params.bitDepth, 8, 16);
    const int log2Range = maxLog2TrDynamicRange(bitDepth, params.extendedPrecision);
    s.coeffMin = coeffMinimum(log2Range);
    s.coeffMax = coeffMaximum(log2Range);
    // 51 plus the largest bit-depth offset bounds a valid QP; keeps the product in 64 bits.
    const int qp = std::clamp(params.qp, 0, 51 + 48);
    // E.g. 8 bits, 4x4, range 15: bdShift 5, round 16; QP 29 gives scale 72 << 4 = 1152, so level
    // 1 with the flat 16 becomes (18432 + 16) >> 5 = 576.
    s.bdShift = bitDepth + s.log2Size + 10 - log2Range;
    s.scale = int64_t(g_levelScale[qp % 6]) << (qp / 6);
    s.round = int64_t(1) << (s.bdShift - 1);
    s.flat = params.scalingFactors == nullptr || (params.transformSkip && s.log2Size > 2);
    return s;
}

} // namespace

void dequantizeBlock(const TCoeff* levels, TCoeff* out, const DequantParams& params)
{
    const LevelScaling scaling = levelScalingOf(params);
    const int size = 1 << scaling.log2Size;
    // Each output reads only the level at its own index, which is why out may be levels itself.
    for (int i = 0; i < size * size; ++i)
        out[i] = scaling.apply(levels[i], scaling.flat ? 16 : params.scalingFactors[i]);
}

namespace {

template <int Size> CoeffExtent nonZeroExtentOf(const TCoeff* block)
{
    CoeffExtent extent;
    // Rows from the bottom first: the levels of most blocks end well above it.
    int height = Size;
    // Stops at the lowest row holding any non-zero level; an all-zero block leaves height 0 and
    // returns 0 x 0.
    for (; height > 0; --height) {
        const TCoeff* row = block + (height - 1) * Size;
        TCoeff any = 0;
        for (int x = 0; x < Size; ++x)
            any |= row[x];
        if (any)
            break;
    }
    if (height == 0)
        return extent;
    // OR of each column over the kept rows only; the rightmost non-zero column sets the width,
    // e.g. a lone level at x 2, y 1 gives width 3 and height 2.
    TCoeff columns[Size] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < Size; ++x)
            columns[x] |= block[y * Size + x];
    extent.height = height;
    for (int x = Size - 1; x >= 0; --x) {
        if (columns[x]) {
            extent.width = x + 1;
            break;
        }
    }
    return extent;
}

} // namespace

CoeffExtent nonZeroExtent(const TCoeff* block, int log2Size)
{
    switch (std::clamp(log2Size, 2, 5)) {
    case 2:
        return nonZeroExtentOf<4>(block);
    case 3:
        return nonZeroExtentOf<8>(block);
    case 4:
        return nonZeroExtentOf<16>(block);
    default:
        return nonZeroExtentOf<32>(block);
    }
}

CoeffExtent dequantizeSparse(
    const TCoeff* levels, TCoeff* out, const DequantParams& params, const CoeffExtent* known)
{
    const LevelScaling scaling = levelScalingOf(params);
    const int size = 1 << scaling.log2Size;
    // A known extent skips the search; it must cover every non-zero level, since entries outside
    // it are not written.
    const CoeffExtent extent = known ? *known : nonZeroExtent(levels, scaling.log2Size);
    for (int y = 0; y < extent.height; ++y) {
        const TCoeff* in = levels + y * size;
        TCoeff* result = out + y * size;
        const int32_t* m = scaling.flat ? nullptr : params.scalingFactors + y * size;
        // Most levels of the corner are zero, and scale to zero.
        for (int x = 0; x < extent.width; ++x)
            result[x] = in[x] ? scaling.apply(in[x], scaling.flat ? 16 : m[x]) : 0;
    }
    return extent;
}

void fillScalingFactors(const TComScalingList& lists, int log2Size, int compIdx, bool intra, int32_t* factors)
{
    log2Size = std::clamp(log2Size, 2, 5);
    compIdx = std::clamp(compIdx, 0, 2);
    const int size = 1 << log2Size;
    const int sizeId = log2Size - 2;
    const int matrixId = compIdx + (intra ? 0 : 3);
    // The 16x16 list is read as an 8x8 array, one entry per 4x4 samples: sample (x 13, y 6) reads
    // base[1 * 8 + 3].
    if (sizeId == SCALING_LIST_32x32 && compIdx > 0) {
        const int32_t* base = lists.coefficients(SCALING_LIST_16x16, matrixId);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                factors[y * size + x] = base[(y / 4) * 8 + x / 4];
        factors[0] = lists.dcValue(SCALING_LIST_16x16, matrixId);
        return;
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            factors[y * size + x] = lists.scalingFactor(sizeId, matrixId, x, y);
}

// E.g. log2Size 3, matrix 2: 6 * 16 for the 4x4 matrices plus 2 * 64 gives 224; tableOffset(6, 0)
// is the total, 6 * (16 + 64 + 256 + 1024) = 8160.
size_t ScalingFactorTables::tableOffset(int log2Size, int matrixId)
{
    // Six matrices per size, sizes 4x4 to 32x32 one after the other.
    size_t offset = 0;
    for (int l = 2; l < log2Size; ++l)
        offset += size_t(SCALING_LIST_NUM) << (2 * l);
    return offset + (size_t(matrixId) << (2 * log2Size));
}

void ScalingFactorTables::update(const TComScalingList& lists)
{
    // The stored copy of the lists is what the next call compares against.
    if (m_built && m_lists.sameFactors(lists))
        return;
    m_lists = lists;
    m_factors.resize(tableOffset(6, 0));
    // matrixId % 3 is the component and ids below 3 are intra, the inverse of the compIdx + 3 rule
    // factors uses.
    for (int log2Size = 2; log2Size <= 5; ++log2Size)
        for (int matrixId = 0; matrixId < SCALING_LIST_NUM; ++matrixId)
            fillScalingFactors(lists, log2Size, matrixId % 3, matrixId < 3,
                m_factors.data() + tableOffset(log2Size, matrixId));
    m_built = true;
}

const int32_t* ScalingFactorTables::factors(int log2Size, int compIdx, bool intra) const
{
    // Clamping sends out-of-range sizes and components to the nearest stored table.
    log2Size = std::clamp(log2Size, 2, 5);
    compIdx = std::clamp(compIdx, 0, 2);
    return m_factors.data() + tableOffset(log2Size, compIdx + (intra ? 0 : 3));
}
