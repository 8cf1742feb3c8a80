/*
 * Reconstructs the residual of one square transform block, choosing one of three paths from the
 * block's flags. Bypass copies clamped coefficients. Transform skip scales the levels and then
 * applies the skip step. The regular path scales only the corner of non-zero levels and hands it
 * to a DSP inverse transform, which writes the residual directly. Bypass and transform-skip blocks
 * share a tail: optional rotation, RDPCM accumulation and a clamped store from the member scratch
 * block. Because m_block is shared scratch, one instance works on one block at a time.
 */
#include "common/TComDequantTransform.h"

#include "common/Dequant.h"
#include "common/IntraTables.h"
#include "dsp/DspContext.h"

#include <algorithm>
#include <cstdint>

namespace {

// Fixed sizes let the compiler vectorise the clipping copy.
template <int Size> void storeResidual(const TCoeff* block, Pel* residual, ptrdiff_t stride)
{
    // Each coefficient is clamped to the int16 range before it is stored as a sample.
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            residual[y * stride + x] = Pel(std::clamp<TCoeff>(block[y * Size + x], INT16_MIN, INT16_MAX));
}

} // namespace

bool TComDequantTransform::usesDst(const TransformBlockParams& params)
{
    return params.compIdx == 0 && params.intra && params.log2Size == 2;
}

bool TComDequantTransform::usesRotation(const TransformBlockParams& params)
{
    return params.rotation && params.intra && params.log2Size == 2;
}

RdpcmDirection TComDequantTransform::rdpcmDirection(const TransformBlockParams& params)
{
    // RDPCM applies only to bypass or transform-skip blocks.
    if (!params.transquantBypass && !params.transformSkip)
        return RDPCM_OFF;
    if (params.intra) {
        if (!params.implicitRdpcm)
            return RDPCM_OFF;
        if (params.intraMode == INTRA_HOR)
            return RDPCM_HORIZONTAL;
        if (params.intraMode == INTRA_VER)
            return RDPCM_VERTICAL;
        return RDPCM_OFF;
    }
    if (params.explicitRdpcmMode == 1)
        return RDPCM_HORIZONTAL;
    if (params.explicitRdpcmMode == 2)
        return RDPCM_VERTICAL;
    return RDPCM_OFF;
}

void TComDequantTransform::invTransformBlock(
    const TCoeff* coeff, Pel* residual, ptrdiff_t stride, const TransformBlockParams& params)
{
    // log2Size is clamped to 2..5 so the block fits the 32x32 m_block and matches a case of the
    // store switch. bitDepth is held to 8..16.
    const int log2Size = std::clamp(params.log2Size, 2, 5);
    const int size = 1 << log2Size;
    const int count = size * size;
    const int bitDepth = std::clamp(params.bitDepth, 8, 16);

    if (params.transquantBypass) {
        // Bypass clamps each coefficient to the range set by the maximum transform dynamic range
        // for this bit depth and precision.
        const int log2Range = maxLog2TrDynamicRange(bitDepth, params.extendedPrecision);
        const TCoeff lo = coeffMinimum(log2Range);
        const TCoeff hi = coeffMaximum(log2Range);
        for (int i = 0; i < count; ++i)
            m_block[i] = std::clamp(coeff[i], lo, hi);
        // Rotation is applied before the RDPCM accumulation below.
        if (usesRotation(params))
            rotateBlock(m_block, log2Size);
    } else {
        DequantParams dq;
        dq.log2Size = log2Size;
        dq.qp = params.qp;
        dq.bitDepth = bitDepth;
        dq.extendedPrecision = params.extendedPrecision;
        dq.transformSkip = params.transformSkip;
        dq.scalingFactors = params.scalingFactors;
        if (params.transformSkip) {
            dequantizeBlock(coeff, m_block, dq);
            if (usesRotation(params))
                rotateBlock(m_block, log2Size);
            transformSkipResidual(m_block, log2Size, bitDepth, params.extendedPrecision);
        } else {
            // Only the corner holding non-zero levels is scaled and transformed.
            CoeffExtent known;
            known.width = std::min(params.extentWidth, size);
            known.height = std::min(params.extentHeight, size);
            const CoeffExtent extent = dequantizeSparse(
                coeff, m_block, dq, known.width > 0 && known.height > 0 ? &known : nullptr);
            // A zero extent width means every level was zero, so the residual is zero and no
            // transform runs.
            if (extent.width == 0) {
                for (int y = 0; y < size; ++y)
                    std::fill_n(residual + y * stride, size, Pel(0));
                return;
            }
            // Intra 4x4 luma blocks use the DST. Other blocks take the DCT entry offset by size;
            // for example, log2Size 4 gives TX_DCT4 + 2.
            const int kind = usesDst(params) ? TX_DST4 : TX_DCT4 + log2Size - 2;
            dspDefault().itx.inverse[kind](
                m_block, residual, stride, bitDepth, params.extendedPrecision, extent.width, extent.height);
            return;
        }
    }

    // Only the bypass and transform-skip paths reach this point.
    accumulateRdpcm(m_block, log2Size, rdpcmDirection(params));

    switch (log2Size) {
    case 2:
        storeResidual<4>(m_block, residual, stride);
        break;
    case 3:
        storeResidual<8>(m_block, residual, stride);
        break;
    case 4:
        storeResidual<16>(m_block, residual, stride);
        break;
    // The default case handles log2Size 5, the only value left after the clamp.
    default:
        storeResidual<32>(m_block, residual, stride);
        break;
    }
}
