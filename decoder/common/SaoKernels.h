#pragma once
#include "common/TypeDef.h"

#include <cstddef>
#include <cstdint>

// Sample adaptive offset on one block (one component of one CTU), reading the deblocked samples
// from src and writing every sample of the block to dst (src and dst must not overlap).
// Samples the filter leaves alone get their source value.

// Which neighbouring blocks the edge classes may read; the caller folds the picture, slice and
// tile boundary rules into these flags. Edge offset reads one sample around the block, from
// the sides and corners marked available only.
struct SaoNeighbours {
    bool left = false;
    bool right = false;
    bool above = false;
    bool below = false;
    bool aboveLeft = false;
    bool aboveRight = false;
    bool belowLeft = false;
    bool belowRight = false;
};

// Edge offset classes 0..3 (0, 90, 135 and 45 degrees); band offset.
const int kSaoEdgeClasses = 4;
const int kSaoTypeBand = 4;
const int kSaoBands = 32;

// SaoOffsetVal: [0] = 0 and [1..4] = offsets[0..3] scaled by 1 << log2OffsetScale.
// offsets carry their signs (edge offset: o0, o1, -o2, -o3).
void saoOffsetVal(const int offsets[4], int log2OffsetScale, int offsetVal[5]);
// Offset per band for a band position: offsetVal[k + 1] at band (bandPosition + k) mod 32.
void saoBandTable(int bandPosition, const int offsetVal[5], int bandOffset[kSaoBands]);

// Optional keepMask (one byte per sample of the block, maskStride apart): non-zero samples are
// left unchanged (PCM with loop filter disabled, transquant bypass).
void saoBandOffset(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    const int bandOffset[kSaoBands], int bitDepth, const uint8_t* keepMask = nullptr, int maskStride = 0);
// offsetVal indexed by edge category (1 local minimum, 2 concave corner, 3 convex corner,
// 4 local maximum; 0 none). An edge class outside 0..3 copies the block unchanged.
// Rows are filtered in runs the compiler vectorises; the block's outer ring goes through the
// sample-by-sample availability rules of saoEdgeOffsetPlain, the reference it must match.
void saoEdgeOffset(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    int edgeClass, const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours,
    const uint8_t* keepMask = nullptr, int maskStride = 0);
// The same, with the interior runs of samples (which read all their neighbours) done by run:
// d[i] = Clip(s[i] + offset of the category of s[i] against s[i + offset0] and s[i + offset1]),
// for i = 0..count-1. saoEdgeRunC is the plain run.
using SaoEdgeRunFn = void (*)(const Pel* s, ptrdiff_t offset0, ptrdiff_t offset1, Pel* d, int count,
    const int offsetVal[5], int maxValue);
void saoEdgeRunC(const Pel* s, ptrdiff_t offset0, ptrdiff_t offset1, Pel* d, int count,
    const int offsetVal[5], int maxValue);
void saoEdgeOffsetWithRuns(SaoEdgeRunFn run, const Pel* src, int srcStride, Pel* dst, int dstStride,
    int width, int height, int edgeClass, const int offsetVal[5], int bitDepth,
    const SaoNeighbours& neighbours, const uint8_t* keepMask = nullptr, int maskStride = 0);
void saoEdgeOffsetPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    int edgeClass, const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours,
    const uint8_t* keepMask = nullptr, int maskStride = 0);

// One block from its resolved parameters.
struct SaoBlockParams {
    int typeIdx = 0; // 0..3 edge class, 4 band offset
    int bandPosition = 0; // band offset only
    int offsetVal[5] = { 0, 0, 0, 0, 0 };
};
// Returns false, writing nothing, for a type outside 0..4.
bool saoFilterBlock(const SaoBlockParams& params, const Pel* src, int srcStride, Pel* dst, int dstStride,
    int width, int height, int bitDepth, const SaoNeighbours& neighbours, const uint8_t* keepMask = nullptr,
    int maskStride = 0);
