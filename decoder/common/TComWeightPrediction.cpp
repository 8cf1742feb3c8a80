/*
 * Turns predictions held at intermediate precision into clipped samples of the bit depth, with or
 * without explicit weights. Each operation comes in two forms. The plain form unbiases each sample
 * and then weights, rounds and shifts it. The fast form folds the intermediate offset into its
 * rounding constant and runs one lambda through combineRows. With equal inputs both forms give
 * identical results. explicitUni delegates to its plain form when there is no rounding shift.
 */
#include "common/TComWeightPrediction.h"

#include "common/TComSubpelFilter.h"

namespace {
// Clamps to [0, maxValue]; the caller passes (1 << bitDepth) - 1.
inline int clipSample(int v, int maxValue) { return v < 0 ? 0 : (v > maxValue ? maxValue : v); }

// Intermediate sample back to its 14-bit value.
inline int unbias(Pel s) { return s + TComSubpelFilter::kInternalOffset; }
// Applies combine(a, b) to every sample of a block, b from the second source (the first again
// for a single prediction). Runs of 8 samples go through a local array, so that the compiler
// sees no overlap between loads and stores and vectorises them.
template <typename Combine>
void combineRows(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst, int dstStride,
    int width, int height, Combine combine)
{
    for (int y = 0; y < height; y++) {
        int x = 0;
        // Width 13 gives one run of 8 followed by 5 samples in the tail loop.
        for (; x + 8 <= width; x += 8) {
            Pel out[8];
            for (int i = 0; i < 8; i++)
                out[i] = static_cast<Pel>(combine(src0[x + i], src1[x + i]));
            for (int i = 0; i < 8; i++)
                dst[x + i] = out[i];
        }
        for (; x < width; x++)
            dst[x] = static_cast<Pel>(combine(src0[x], src1[x]));
        // Each pointer advances by its own stride, so the sources and the destination may have
        // different layouts.
        src0 += src0Stride;
        src1 += src1Stride;
        dst += dstStride;
    }
}
} // namespace

int TComWeightPrediction::scaleOffset(int codedOffset, int bitDepth, bool highPrecisionOffsets)
{
    // Bit depth 10 with coded offset 3 gives 12; at bit depth 8 the offset is unchanged.
    return highPrecisionOffsets ? codedOffset : codedOffset * (1 << (bitDepth - 8));
}

void TComWeightPrediction::defaultUniPlain(
    const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth)
{
    // For 8 bits, shift 6 and round 32: unbiased 6400 gives (6400 + 32) >> 6 = 100.
    const int shift = TComSubpelFilter::intermediateShift(bitDepth);
    const int round = 1 << (shift - 1);
    const int maxValue = (1 << bitDepth) - 1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            dst[x] = static_cast<Pel>(clipSample((unbias(src[x]) + round) >> shift, maxValue));
        src += srcStride;
        dst += dstStride;
    }
}

void TComWeightPrediction::defaultBiPlain(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride,
    Pel* dst, int dstStride, int width, int height, int bitDepth)
{
    // The extra bit of shift halves the sum of the two predictions while rounding.
    const int shift = TComSubpelFilter::intermediateShift(bitDepth) + 1;
    const int round = 1 << (shift - 1);
    const int maxValue = (1 << bitDepth) - 1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            dst[x] = static_cast<Pel>(
                clipSample((unbias(src0[x]) + unbias(src1[x]) + round) >> shift, maxValue));
        src0 += src0Stride;
        src1 += src1Stride;
        dst += dstStride;
    }
}

void TComWeightPrediction::explicitUniPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
    int height, const WeightParams& wp, int bitDepth)
{
    const int log2Wd = wp.log2Denom + TComSubpelFilter::intermediateShift(bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
    // Without a positive shift, no rounding term applies and the weighted value is used as is.
    const int round = log2Wd >= 1 ? 1 << (log2Wd - 1) : 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const int weighted = unbias(src[x]) * wp.weight;
            const int v = log2Wd >= 1 ? ((weighted + round) >> log2Wd) + wp.offset : weighted + wp.offset;
            dst[x] = static_cast<Pel>(clipSample(v, maxValue));
        }
        src += srcStride;
        dst += dstStride;
    }
}

void TComWeightPrediction::explicitBiPlain(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride,
    Pel* dst, int dstStride, int width, int height, const WeightParams& wp0, const WeightParams& wp1,
    int bitDepth)
{
    const int log2Wd = wp0.log2Denom + TComSubpelFilter::intermediateShift(bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
    // Adding one to the summed offsets adds 1 << log2Wd, half the final divisor, which rounds the
    // halving shift below.
    const int offset = (wp0.offset + wp1.offset + 1) * (1 << log2Wd);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const int v
                = (unbias(src0[x]) * wp0.weight + unbias(src1[x]) * wp1.weight + offset) >> (log2Wd + 1);
            dst[x] = static_cast<Pel>(clipSample(v, maxValue));
        }
        src0 += src0Stride;
        src1 += src1Stride;
        dst += dstStride;
    }
}

void TComWeightPrediction::defaultUni(
    const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth)
{
    const int shift = TComSubpelFilter::intermediateShift(bitDepth);
    // Adding kInternalOffset here equals unbiasing each sample, so results match defaultUniPlain
    // exactly.
    const int round = (1 << (shift - 1)) + TComSubpelFilter::kInternalOffset;
    const int maxValue = (1 << bitDepth) - 1;
    combineRows(src, srcStride, src, srcStride, dst, dstStride, width, height,
        [=](int a, int) { return clipSample((a + round) >> shift, maxValue); });
}

void TComWeightPrediction::defaultBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride,
    Pel* dst, int dstStride, int width, int height, int bitDepth)
{
    const int shift = TComSubpelFilter::intermediateShift(bitDepth) + 1;
    // Two biased samples each lack kInternalOffset, hence twice it in the rounding term.
    const int round = (1 << (shift - 1)) + 2 * TComSubpelFilter::kInternalOffset;
    const int maxValue = (1 << bitDepth) - 1;
    combineRows(src0, src0Stride, src1, src1Stride, dst, dstStride, width, height,
        [=](int a, int b) { return clipSample((a + b + round) >> shift, maxValue); });
}

void TComWeightPrediction::explicitUni(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
    int height, const WeightParams& wp, int bitDepth)
{
    const int log2Wd = wp.log2Denom + TComSubpelFilter::intermediateShift(bitDepth);
    // Same fallback condition as the plain version's unrounded branch.
    if (log2Wd < 1) {
        explicitUniPlain(src, srcStride, dst, dstStride, width, height, wp, bitDepth);
        return;
    }
    const int maxValue = (1 << bitDepth) - 1;
    const int round = 1 << (log2Wd - 1);
    const int weight = wp.weight, offset = wp.offset;
    // (a + kInternalOffset) * weight equals unbias(a) * weight, keeping parity with
    // explicitUniPlain.
    combineRows(src, srcStride, src, srcStride, dst, dstStride, width, height, [=](int a, int) {
        return clipSample(
            (((a + TComSubpelFilter::kInternalOffset) * weight + round) >> log2Wd) + offset, maxValue);
    });
}

void TComWeightPrediction::explicitBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride,
    Pel* dst, int dstStride, int width, int height, const WeightParams& wp0, const WeightParams& wp1,
    int bitDepth)
{
    const int log2Wd = wp0.log2Denom + TComSubpelFilter::intermediateShift(bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
    const int w0 = wp0.weight, w1 = wp1.weight;
    // The intermediate offset of both predictions folded into the rounding offset.
    const int offset
        = (wp0.offset + wp1.offset + 1) * (1 << log2Wd) + TComSubpelFilter::kInternalOffset * (w0 + w1);
    // One bit more than log2Wd divides the sum of two weighted predictions, matching
    // explicitBiPlain.
    const int shift = log2Wd + 1;
    combineRows(src0, src0Stride, src1, src1Stride, dst, dstStride, width, height,
        [=](int a, int b) { return clipSample((a * w0 + b * w1 + offset) >> shift, maxValue); });
}
