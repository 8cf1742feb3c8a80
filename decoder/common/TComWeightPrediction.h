#pragma once
#include "common/TypeDef.h"

// Weight, offset and log2 denominator of one list / reference / component.
// offset is in units of the component's bit depth (see TComWeightPrediction::scaleOffset).
struct WeightParams {
    int weight = 1;
    int offset = 0;
    int log2Denom = 0;
};

// Combination of predictions held at intermediate precision (see TComSubpelFilter) into
// final samples of bit depth 8..12, clipped to [0, (1 << bitDepth) - 1].
// Any block width, odd included, is accepted.
class TComWeightPrediction {
public:
    // Coded offset -> offset in sample units: times 1 << (bitDepth - 8) unless high precision
    // offsets are enabled.
    static int scaleOffset(int codedOffset, int bitDepth, bool highPrecisionOffsets);

    // Default uni-prediction: rounds one intermediate block to the bit depth.
    static void defaultUni(
        const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth);
    // Default bi-prediction: rounded average of two intermediate blocks.
    static void defaultBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst,
        int dstStride, int width, int height, int bitDepth);
    // Explicit weighted uni-prediction.
    static void explicitUni(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
        const WeightParams& wp, int bitDepth);
    // Explicit weighted bi-prediction; uses both offsets and wp0.log2Denom.
    static void explicitBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst,
        int dstStride, int width, int height, const WeightParams& wp0, const WeightParams& wp1, int bitDepth);

    // The same one sample at a time: the reference the functions above (which work on runs the
    // compiler vectorises) must match.
    static void defaultUniPlain(
        const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth);
    static void defaultBiPlain(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst,
        int dstStride, int width, int height, int bitDepth);
    static void explicitUniPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
        const WeightParams& wp, int bitDepth);
    static void explicitBiPlain(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst,
        int dstStride, int width, int height, const WeightParams& wp0, const WeightParams& wp1, int bitDepth);
};
