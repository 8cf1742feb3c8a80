#include "common/TComWeightPrediction.h"

#include "common/TComSubpelFilter.h"

namespace {
inline int clipSample(int v, int maxValue) { return v < 0 ? 0 : (v > maxValue ? maxValue : v); }

// Intermediate sample back to its 14-bit value.
inline int unbias(Pel s) { return s + TComSubpelFilter::kInternalOffset; }
} // namespace

int TComWeightPrediction::scaleOffset(int codedOffset, int bitDepth, bool highPrecisionOffsets)
{
    return highPrecisionOffsets ? codedOffset : codedOffset * (1 << (bitDepth - 8));
}

void TComWeightPrediction::defaultUni(
    const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth)
{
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

void TComWeightPrediction::defaultBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride,
    Pel* dst, int dstStride, int width, int height, int bitDepth)
{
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

void TComWeightPrediction::explicitUni(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
    int height, const WeightParams& wp, int bitDepth)
{
    const int log2Wd = wp.log2Denom + TComSubpelFilter::intermediateShift(bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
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

void TComWeightPrediction::explicitBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride,
    Pel* dst, int dstStride, int width, int height, const WeightParams& wp0, const WeightParams& wp1,
    int bitDepth)
{
    const int log2Wd = wp0.log2Denom + TComSubpelFilter::intermediateShift(bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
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
