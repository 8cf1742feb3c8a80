#pragma once
// Two-stage inverse DCT (4..32) and 4x4 DST by partial butterflies, and the
// residual steps that replace or follow the transform.

#include "common/TypeDef.h"

#include <cstddef>

// Integer DCT basis: row k is basis function k. The N-point matrices are
// rows 0, 32/N, 2*32/N, ... of the 32-point one restricted to N columns.
extern const int8_t g_dct32[32][32];
extern const int8_t g_dct16[16][16];
extern const int8_t g_dct8[8][8];
extern const int8_t g_dct4[4][4];
extern const int8_t g_dst4[4][4];

// Final right shift of the second (horizontal) stage.
int inverseTransformShift(int bitDepth, bool extendedPrecision);

// In-place inverse transform of an N x N raster block (row stride N) of
// scaled coefficients: vertical stage, shift 7 and clipping to the
// coefficient range, then horizontal stage with the final shift.
void inverseTransform2D(TCoeff* block, int log2Size, bool useDst, int bitDepth, bool extendedPrecision);

// Same result as inverseTransform2D for a block whose coefficients are zero
// outside its top-left width x height corner (1..N each): only that corner
// is read, only its columns go through the vertical stage and only its
// inputs enter the sums. A DC-only DCT block is a constant fill.
void inverseTransform2DSparse(
    TCoeff* block, int log2Size, bool useDst, int bitDepth, bool extendedPrecision, int width, int height);

// Residual of a transform-skip block, in place: scaled by
// maxLog2TrDynamicRange - bitDepth - log2Size (rounded right shift, or left
// shift when negative; never negative with extended precision).
void transformSkipResidual(TCoeff* block, int log2Size, int bitDepth, bool extendedPrecision);

// Reverses the order of the N x N raster block (position i <-> N*N-1-i).
void rotateBlock(TCoeff* block, int log2Size);

enum RdpcmDirection : int { RDPCM_OFF = 0, RDPCM_HORIZONTAL = 1, RDPCM_VERTICAL = 2 };

// Accumulates the residual along rows (horizontal) or down columns (vertical).
void accumulateRdpcm(TCoeff* block, int log2Size, RdpcmDirection direction);

// Adds the scaled luma residual to a chroma residual (4:4:4).
// resC += (alpha * ((resY << bitDepthC) >> bitDepthY)) >> 3
void crossComponentPrediction(Pel* resC, ptrdiff_t strideC, const Pel* resY, ptrdiff_t strideY,
                              int width, int height, int alpha, int bitDepthY, int bitDepthC);
