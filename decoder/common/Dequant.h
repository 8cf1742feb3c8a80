#pragma once
// Scaling of transform coefficient levels and the QP helpers it needs.

#include "common/TComScalingList.h"
#include "common/TypeDef.h"

#include <cstddef>
#include <vector>

// Level scale by QP % 6.
extern const int g_levelScale[6];

// Coefficient dynamic range in bits: 15, or max(15, bitDepth + 6) with
// extended precision processing.
int maxLog2TrDynamicRange(int bitDepth, bool extendedPrecision);
inline TCoeff coeffMinimum(int log2Range) { return -(TCoeff(1) << log2Range); }
inline TCoeff coeffMaximum(int log2Range) { return (TCoeff(1) << log2Range) - 1; }

// qPi of a chroma component: Clip3(-qpBdOffsetC, 57, qpY + offsets), where
// offsets is the sum of the PPS, slice and CU chroma QP offsets.
int chromaQpIndex(int qpY, int offsets, int qpBdOffsetC);
// QpC from qPi: the 4:2:0 mapping table when chromaArrayType is 1, else min(qPi, 51).
int chromaQpFromIndex(int qPi, int chromaArrayType);
// Qp'C = QpC + qpBdOffsetC, the QP the chroma scaling uses.
int chromaQpPrime(int qpY, int offsets, int qpBdOffsetC, int chromaArrayType);

struct DequantParams {
    int log2Size = 2; // 2..5
    int qp = 0; // Qp' (QP plus the bit-depth offset)
    int bitDepth = 8;
    bool extendedPrecision = false;
    bool transformSkip = false;
    const int32_t* scalingFactors = nullptr; // N x N raster m[x][y] at [y * N + x]; null = flat 16
};

// Scales the N x N raster block of levels into out (may alias levels).
// Levels are clipped to the coefficient range first, results after.
// Transform-skip blocks larger than 4x4 always use the flat factor.
void dequantizeBlock(const TCoeff* levels, TCoeff* out, const DequantParams& params);

// Top-left corner of a raster block outside which every entry is zero:
// columns 0..width-1, rows 0..height-1 (0 x 0 for an all-zero block).
struct CoeffExtent {
    int width = 0;
    int height = 0;
};
CoeffExtent nonZeroExtent(const TCoeff* block, int log2Size);

// dequantizeBlock restricted to the extent of the non-zero levels, which it
// returns: out is written inside that corner only (zero levels scale to
// zero, so the rest of the block is zero by definition).
// known: the extent when the caller has it (null: searched here).
CoeffExtent dequantizeSparse(
    const TCoeff* levels, TCoeff* out, const DequantParams& params, const CoeffExtent* known = nullptr);

// Fills the N x N raster factors m[x][y] (at [y * N + x]) of a block from
// the active scaling lists; matrixId = compIdx, plus 3 for inter blocks.
// 32x32 chroma blocks (4:4:4) use the 16x16 list of their matrix, spread
// over 4x4 samples per entry, with its DC value.
void fillScalingFactors(
    const TComScalingList& lists, int log2Size, int compIdx, bool intra, int32_t* factors);

// The factors of every block size, component and prediction mode for one
// set of scaling lists, derived once and again only when the lists change.
class ScalingFactorTables {
public:
    // Makes the tables match lists (nothing to do when they already do).
    void update(const TComScalingList& lists);
    // The N x N raster factors of fillScalingFactors; valid after update.
    const int32_t* factors(int log2Size, int compIdx, bool intra) const;

private:
    static size_t tableOffset(int log2Size, int matrixId);

    TComScalingList m_lists;
    bool m_built = false;
    std::vector<int32_t> m_factors;
};
