#pragma once
// Tables of kernel function pointers, one per instruction-set level. A table
// is filled by the plain C initialiser, then overwritten entry by entry by
// the SIMD initialisers up to the chosen level; it never changes afterwards.

#include "common/DeblockingKernels.h"
#include "common/SaoKernels.h"
#include "common/TComWeightPrediction.h"
#include "common/TypeDef.h"

#include <cstddef>
#include <cstdint>

enum class DspLevel : int { C = 0, Sse4 = 1, Avx2 = 2 };

const char* dspLevelName(DspLevel level);
// Highest level the processor supports, capped by ZENTRAVE_CPU=c|sse4|avx2
// (read once; an unknown value leaves the machine's level).
DspLevel dspCpuLevel();
// Highest level the processor supports, ignoring ZENTRAVE_CPU.
DspLevel dspMachineLevel();

// Interpolation of one block: src points at the block's first sample (the
// kernel reads the taps around it), width and height at most 64. Filters are
// the 8-tap luma or 4-tap chroma phases; final output is clipped to the bit
// depth, intermediate output is the biased 14-bit form of TComSubpelFilter.
using McPutFn = void (*)(Pel* dst, ptrdiff_t dstStride, const Pel* src, ptrdiff_t srcStride, int width,
    int height, const int8_t* coeffX, const int8_t* coeffY, int bitDepth);
enum McTaps : int { MC_LUMA = 0, MC_CHROMA = 1 };
enum McKind : int { MC_COPY = 0, MC_H = 1, MC_V = 2, MC_HV = 3 };
constexpr int kMcMaxBlock = 64;

// Combination of intermediate predictions (see TComWeightPrediction).
using AvgUniFn
    = void (*)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth);
using AvgBiFn = void (*)(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst,
    int dstStride, int width, int height, int bitDepth);
using WeightUniFn = void (*)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    const WeightParams& wp, int bitDepth);
using WeightBiFn = void (*)(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst,
    int dstStride, int width, int height, const WeightParams& wp0, const WeightParams& wp1, int bitDepth);

// pred = picture = Clip3(0, maxValue, pred + res) over a width x height block.
using AddResidualFn = void (*)(Pel* pred, ptrdiff_t predStride, const Pel* res, ptrdiff_t resStride,
    Pel* picture, ptrdiff_t pictureStride, int width, int height, int maxValue);

// Inverse transform of an N x N block whose non-zero levels lie in its
// top-left width x height corner (see inverseTransform2DSparse) to an N x N
// residual, clipped to 16 bits; the block is scratch afterwards.
using InvTransformFn = void (*)(TCoeff* block, Pel* residual, ptrdiff_t stride, int bitDepth,
    bool extendedPrecision, int width, int height);
enum TransformKind : int { TX_DST4 = 0, TX_DCT4 = 1, TX_DCT8 = 2, TX_DCT16 = 3, TX_DCT32 = 4 };

// Intra prediction on a reference grid (see IntraPrediction.h).
using IntraPlanarFn = void (*)(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size);
using IntraDcFn
    = void (*)(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size, bool edgeFilter);
using IntraAngularFn = void (*)(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size,
    int mode, bool edgeFilter, int bitDepth);
using IntraFilterFn = void (*)(const Pel* src, Pel* dst, ptrdiff_t gridStride, int width, int height);

// SAO on one block (see SaoKernels.h); the band table has kSaoBands entries.
// Band offsets may run in place (src == dst, same stride).
using SaoBandFn = void (*)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    const int bandOffset[kSaoBands], int bitDepth, const uint8_t* keepMask, int maskStride);
using SaoEdgeFn = void (*)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    int edgeClass, const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours,
    const uint8_t* keepMask, int maskStride);

// Low bytes of count samples (8-bit output of a picture row).
using NarrowRowFn = void (*)(uint8_t* dst, const Pel* src, int count);

// Deblocking of one edge segment (see DeblockingKernels.h).
using DeblockLumaFn = FilteredWidth (*)(const EdgeGeometry& edge, const LumaSegmentParams& params);
using DeblockChromaFn = void (*)(const EdgeGeometry& edge, int lines, const ChromaSegmentParams& params);

struct DspContext {
    DspLevel level = DspLevel::C;
    struct {
        McPutFn put[2][4][2]; // [McTaps][McKind][intermediate]
        AvgUniFn avgUni;
        AvgBiFn avgBi;
        WeightUniFn weightUni;
        WeightBiFn weightBi;
    } mc;
    struct {
        InvTransformFn inverse[5]; // [TransformKind]
        AddResidualFn addResidual;
    } itx;
    struct {
        IntraPlanarFn planar;
        IntraDcFn dc;
        IntraAngularFn angular;
        IntraFilterFn filterReference;
    } ipred;
    struct {
        SaoBandFn band;
        SaoEdgeFn edge;
    } sao;
    struct {
        DeblockLumaFn luma;
        DeblockChromaFn chroma;
    } deblock;
    struct {
        NarrowRowFn narrow;
    } pixel;
};

// Fills the table up to level (never above what the machine supports).
void dspInit(DspContext& dsp, DspLevel level);
// The table of dspCpuLevel(), built once and immutable.
const DspContext& dspDefault();

// Per-level initialisers, each overwriting the entries it provides.
void dspInitC(DspContext& dsp);
void dspInitSse4(DspContext& dsp);
void dspInitAvx2(DspContext& dsp);
