/*
 * Interpolates motion-compensated predictions from reference samples with separable 8-tap and
 * 4-tap filters. predictLuma and predictChroma pick coefficient rows from the fractional phases,
 * and predict hands the block, in tiles, to the DSP context's kernel for that filter size, set of
 * directions and output kind. filterPass and filterPassPlain are generic single-direction passes.
 * A first pass leaves samples in an intermediate range shifted by kInternalOffset, a last pass
 * rounds and clips back to the bit depth, and a lone pass does both. copyBlock moves unfiltered
 * samples, optionally into the same intermediate form.
 */
#include "common/TComSubpelFilter.h"

#include "common/InterTables.h"
#include "dsp/DspContext.h"

#include <algorithm>
#include <cstddef>

namespace {
// Clamps to 0..maxValue, the sample range of the bit depth.
inline int clipSample(int v, int maxValue) { return v < 0 ? 0 : (v > maxValue ? maxValue : v); }

struct PassRounding {
    int shift;
    int offset;
};

// A lone pass rounds by 6 bits with offset 32. A first pass shifts by 6 - headRoom, and because
// its offset is a multiple of 2^shift it subtracts exactly kInternalOffset after the shift, with
// no rounding. A last pass shifts by 6 + headRoom and adds half a step plus kInternalOffset * 64.
// A middle pass shifts by 6 with no offset.
PassRounding passRounding(bool isFirst, bool isLast, int bitDepth)
{
    const int headRoom = TComSubpelFilter::intermediateShift(bitDepth);
    if (isFirst && isLast)
        return { 6, 1 << 5 };
    if (isFirst) {
        const int shift = 6 - headRoom;
        return { shift, -TComSubpelFilter::kInternalOffset * (1 << shift) };
    }
    if (isLast) {
        const int shift = 6 + headRoom;
        return { shift, (1 << (shift - 1)) + TComSubpelFilter::kInternalOffset * 64 };
    }
    return { 6, 0 };
}

// Count consecutive output samples of one row. Sum is the accumulator type: 16 bits suffice
// for a first pass over 8-bit samples (every partial sum of offset and taps stays within
// -14312..22472, and wrapping arithmetic would still end exact), otherwise 32 bits.
template <typename Sum, int N, int Count, bool isLast>
inline void filterRun(
    const Pel* src, ptrdiff_t step, Pel* dst, const int16_t (&coeff)[N], Sum offset, int shift, int maxValue)
{
    // Sums start at the rounding offset; looping taps outside and outputs inside applies each tap
    // to all Count outputs together.
    Sum sum[Count];
    for (int i = 0; i < Count; i++)
        sum[i] = offset;
    for (int k = 0; k < N; k++) {
        const Pel* s = src + k * step;
        for (int i = 0; i < Count; i++)
            sum[i] = static_cast<Sum>(sum[i] + int(coeff[k]) * int(s[i]));
    }
    for (int i = 0; i < Count; i++) {
        // Only the last pass clips; other passes store the shifted intermediate as it is.
        int v = sum[i] >> shift;
        if (isLast)
            v = clipSample(v, maxValue);
        dst[i] = static_cast<Pel>(v);
    }
}

// src already points at the first tap of the first output sample.
template <typename Sum, int N, bool isLast>
void filterRows(const Pel* src, int srcStride, ptrdiff_t step, Pel* dst, int dstStride, int width, int height,
    const int8_t* coeffTable, const PassRounding& rounding, int maxValue)
{
    // The int8 taps are widened once per call so the inner loops multiply in int.
    int16_t coeff[N];
    for (int k = 0; k < N; k++)
        coeff[k] = coeffTable[k];
    const Sum offset = static_cast<Sum>(rounding.offset);
    const int shift = rounding.shift;
    for (int y = 0; y < height; y++) {
        // Runs of 16 (16-bit sums only), 8, 4 and 1 cover any width: width 12 with 16-bit sums
        // takes one 8-run and one 4-run, and width 13 with 32-bit sums takes 8, 4 and 1.
        int x = 0;
        // 16-bit sums fill a vector register with 8 samples: take two at a time.
        if (sizeof(Sum) == 2)
            for (; x + 16 <= width; x += 16)
                filterRun<Sum, N, 16, isLast>(src + x, step, dst + x, coeff, offset, shift, maxValue);
        for (; x + 8 <= width; x += 8)
            filterRun<Sum, N, 8, isLast>(src + x, step, dst + x, coeff, offset, shift, maxValue);
        for (; x + 4 <= width; x += 4)
            filterRun<Sum, N, 4, isLast>(src + x, step, dst + x, coeff, offset, shift, maxValue);
        for (; x < width; x++)
            filterRun<Sum, N, 1, isLast>(src + x, step, dst + x, coeff, offset, shift, maxValue);
        // Rows always advance by srcStride; step alone decides whether taps run along a row or
        // down a column.
        src += srcStride;
        dst += dstStride;
    }
}
} // namespace

// A null context falls back to the default DSP context.
TComSubpelFilter::TComSubpelFilter(const DspContext* dsp)
    : m_dsp(dsp ? dsp : &dspDefault())
{
}

void TComSubpelFilter::lumaVectorPart(int mv, int& integerPart, int& fraction)
{
    // Quarter-sample split: mv = -5 gives integer -2 and fraction 3 (-8 + 3).
    integerPart = mv >> 2;
    fraction = mv & 3;
}

void TComSubpelFilter::chromaVectorPart(int mv, int log2Subsampling, int& integerPart, int& fraction)
{
    // Chroma vectors are in units of 1 / (4 << log2Subsampling) chroma samples; scale them to
    // eighth samples (a full-resolution plane doubles the quarter-sample phase).
    const int eighths = mv * (2 >> log2Subsampling);
    // With log2Subsampling 1, mv = 13 gives 13 eighths (integer 1, fraction 5); with 0 it gives 26
    // eighths (integer 3, fraction 2).
    integerPart = eighths >> 3;
    fraction = eighths & 7;
}

template <int N, bool isVertical, bool isFirst, bool isLast>
void TComSubpelFilter::filterPass(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
    int height, const int8_t* coeff, int bitDepth)
{
    const PassRounding rounding = passRounding(isFirst, isLast, bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
    const ptrdiff_t step = isVertical ? srcStride : 1;
    // Steps back N / 2 - 1 samples (3 for 8 taps, 1 for 4), so that tap sits on the integer
    // position.
    src -= (N / 2 - 1) * step;
    // 16-bit sums are used only for a first pass over 8-bit samples, the case bounded in the
    // comment above filterRun.
    if (isFirst && bitDepth == 8)
        filterRows<int16_t, N, isLast>(
            src, srcStride, step, dst, dstStride, width, height, coeff, rounding, maxValue);
    else
        filterRows<int32_t, N, isLast>(
            src, srcStride, step, dst, dstStride, width, height, coeff, rounding, maxValue);
}

// Scalar version with the same tap alignment and rounding as filterPass, accumulating in int
// throughout.
template <int N, bool isVertical, bool isFirst, bool isLast>
void TComSubpelFilter::filterPassPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
    int height, const int8_t* coeff, int bitDepth)
{
    const PassRounding rounding = passRounding(isFirst, isLast, bitDepth);
    const int shift = rounding.shift;
    const int offset = rounding.offset;
    const int maxValue = (1 << bitDepth) - 1;
    const int step = isVertical ? srcStride : 1;
    int c[N];
    for (int k = 0; k < N; k++)
        c[k] = coeff[k];

    src -= (N / 2 - 1) * step;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const Pel* s = src + x;
            int sum = 0;
            for (int k = 0; k < N; k++)
                sum += c[k] * s[k * step];
            // Adding the offset after the sum matches filterRun, which starts each sum at the
            // offset.
            int v = (sum + offset) >> shift;
            if (isLast)
                v = clipSample(v, maxValue);
            dst[x] = static_cast<Pel>(v);
        }
        src += srcStride;
        dst += dstStride;
    }
}

void TComSubpelFilter::copyBlock(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
    int height, int bitDepth, bool intermediate)
{
    // The intermediate form is sample * 2^headRoom - kInternalOffset, the same form a first pass
    // produces, so a later last pass can finish either.
    const int headRoom = intermediateShift(bitDepth);
    for (int y = 0; y < height; y++) {
        if (intermediate) {
            int x = 0;
            // Blocks of 8 followed by a scalar tail, both with the same arithmetic.
            for (; x + 8 <= width; x += 8)
                for (int i = x; i < x + 8; i++)
                    dst[i] = static_cast<Pel>(src[i] * (1 << headRoom) - kInternalOffset);
            for (; x < width; x++)
                dst[x] = static_cast<Pel>(src[x] * (1 << headRoom) - kInternalOffset);
        } else {
            // Without intermediate output the samples are copied unchanged.
            std::copy_n(src, width, dst);
        }
        src += srcStride;
        dst += dstStride;
    }
}

void TComSubpelFilter::predict(int taps, const Pel* ref, int refStride, Pel* dst, int dstStride, int width,
    int height, const int8_t* coeffX, const int8_t* coeffY, int bitDepth, bool intermediate)
{
    // A null coefficient row means no filtering in that direction; both null gives kind 0, a
    // full-sample copy.
    const int kind = (coeffX ? MC_H : 0) | (coeffY ? MC_V : 0);
    // The kernel is chosen by filter size (luma or chroma), by kind and by whether the output
    // stays intermediate.
    const McPutFn put = m_dsp->mc.put[taps == kLumaTaps ? MC_LUMA : MC_CHROMA][kind][intermediate ? 1 : 0];
    // The kernels take blocks of at most kMcMaxBlock x kMcMaxBlock samples.
    for (int y = 0; y < height; y += kMcMaxBlock)
        for (int x = 0; x < width; x += kMcMaxBlock)
            put(dst + ptrdiff_t(y) * dstStride + x, dstStride, ref + ptrdiff_t(y) * refStride + x, refStride,
                std::min(kMcMaxBlock, width - x), std::min(kMcMaxBlock, height - y), coeffX, coeffY,
                bitDepth);
}

void TComSubpelFilter::predictLuma(const Pel* ref, int refStride, Pel* dst, int dstStride, int width,
    int height, int fracX, int fracY, int bitDepth, bool intermediate)
{
    // Luma phases are quarter samples; phase 0 passes null, so that direction is not filtered.
    fracX &= 3;
    fracY &= 3;
    predict(kLumaTaps, ref, refStride, dst, dstStride, width, height, fracX ? g_lumaFilter[fracX] : nullptr,
        fracY ? g_lumaFilter[fracY] : nullptr, bitDepth, intermediate);
}

void TComSubpelFilter::predictChroma(const Pel* ref, int refStride, Pel* dst, int dstStride, int width,
    int height, int fracX, int fracY, int bitDepth, bool intermediate)
{
    // Chroma phases are eighth samples, masked to 0..7.
    fracX &= 7;
    fracY &= 7;
    predict(kChromaTaps, ref, refStride, dst, dstStride, width, height,
        fracX ? g_chromaFilter[fracX] : nullptr, fracY ? g_chromaFilter[fracY] : nullptr, bitDepth,
        intermediate);
}

// The variants that exist: horizontal passes are always first.
template void TComSubpelFilter::filterPass<8, false, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<8, false, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<4, false, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<4, false, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<8, true, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<8, true, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<8, true, false, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<8, true, false, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<4, true, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<4, true, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<4, true, false, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPass<4, true, false, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
// Reference variants, for the tests and benchmarks.
template void TComSubpelFilter::filterPassPlain<8, false, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<8, false, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<4, false, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<4, false, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<8, true, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<8, true, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<8, true, false, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<8, true, false, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<4, true, true, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<4, true, true, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<4, true, false, true>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
template void TComSubpelFilter::filterPassPlain<4, true, false, false>(
    const Pel*, int, Pel*, int, int, int, const int8_t*, int);
