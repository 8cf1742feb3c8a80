#pragma once
// Turns the coefficients of one square transform block into residual
// samples: bypass, or scaling followed by transform skip or the inverse
// transform, then the RDPCM accumulation of the range extensions.

#include "common/InverseTransform.h"
#include "common/TypeDef.h"

#include <cstddef>

struct TransformBlockParams {
    int compIdx = 0; // 0 luma, 1 Cb, 2 Cr
    int log2Size = 2; // 2..5
    int qp = 0; // Qp' of the component
    int bitDepth = 8;
    bool extendedPrecision = false; // extended_precision_processing_flag
    bool intra = false; // the coding unit is intra coded
    bool transquantBypass = false; // cu_transquant_bypass_flag
    bool transformSkip = false; // transform_skip_flag
    bool rotation = false; // transform_skip_rotation_enabled_flag
    bool implicitRdpcm = false; // implicit_rdpcm_enabled_flag
    int intraMode = 1; // intra mode used by the block
    int explicitRdpcmMode = 0; // inter: 0 off, 1 horizontal, 2 vertical (3 = not set)
    const int32_t* scalingFactors = nullptr; // N x N raster, null = flat
    // Non-zero extent of the levels when known (width 0: not known).
    int extentWidth = 0;
    int extentHeight = 0;
};

class TComDequantTransform {
public:
    // Writes the N x N residual of the block at residual (row stride stride).
    void invTransformBlock(
        const TCoeff* coeff, Pel* residual, ptrdiff_t stride, const TransformBlockParams& params);

    // The 4x4 DST is used for luma blocks of intra coding units of size 4.
    static bool usesDst(const TransformBlockParams& params);
    // Rotation applies to 4x4 blocks of intra coding units when enabled.
    static bool usesRotation(const TransformBlockParams& params);
    // Accumulation direction: explicit for inter, implicit (modes 10 and 26)
    // for intra; only for transform-skip and bypass blocks.
    static RdpcmDirection rdpcmDirection(const TransformBlockParams& params);

private:
    TCoeff m_block[32 * 32];
};
