#pragma once
#include "common/TypeDef.h"

struct DspContext;

// Fractional-sample interpolation of one block from a reference plane.
//
// Two output precisions:
//  - final: samples of the bit depth B, clipped to [0, (1 << B) - 1];
//  - intermediate: 14-bit samples stored with an offset, s -> (s << max(2, 14 - B)) - 8192,
//    used when two predictions are combined or weighted afterwards.
// Bit depths 8 to 12 are supported (intermediates then fit in 16 bits).
//
// Samples read around the block (the caller guarantees them, e.g. by border margins):
//  - luma, horizontal fraction != 0: 3 columns to the left, 4 to the right;
//    vertical fraction != 0: 3 rows above, 4 below;
//  - chroma: 1 column / row before, 2 after, in the same way;
//  - with a zero fraction in a direction nothing outside the block is read in that direction.
class TComSubpelFilter {
public:
    static const int kInternalPrecision = 14;
    static const int kInternalOffset = 1 << 13;
    static const int kLumaTaps = 8;
    static const int kChromaTaps = 4;

    // Runs the kernels of dsp (by default the table of the processor's level).
    explicit TComSubpelFilter(const DspContext* dsp = nullptr);

    // fracX, fracY in quarter samples (0..3).
    void predictLuma(const Pel* ref, int refStride, Pel* dst, int dstStride, int width, int height, int fracX,
        int fracY, int bitDepth, bool intermediate);
    // fracX, fracY in eighth samples of the chroma plane (0..7), see chromaVectorPart.
    void predictChroma(const Pel* ref, int refStride, Pel* dst, int dstStride, int width, int height,
        int fracX, int fracY, int bitDepth, bool intermediate);

    // Shift between a bit-depth sample and an intermediate one: max(2, 14 - B).
    static int intermediateShift(int bitDepth) { return bitDepth >= 12 ? 2 : 14 - bitDepth; }

    // Split one vector component (quarter luma samples) into the integer sample offset and the
    // phase: quarter samples for luma; eighth samples for a chroma plane subsampled by
    // 1 << log2Subsampling (0 or 1) in that direction.
    static void lumaVectorPart(int mv, int& integerPart, int& fraction);
    static void chromaVectorPart(int mv, int log2Subsampling, int& integerPart, int& fraction);

    // Single passes; src points at the block's first sample (the kernel reaches back itself).
    // first: src holds picture samples (else intermediates); last: dst gets final samples.
    // filterPass works on runs of 8 and 4 samples the compiler can vectorise, with 16-bit sums
    // for 8-bit picture samples; filterPassPlain is the one-sample-at-a-time reference it must match.
    template <int N, bool isVertical, bool isFirst, bool isLast>
    static void filterPass(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
        const int8_t* coeff, int bitDepth);
    template <int N, bool isVertical, bool isFirst, bool isLast>
    static void filterPassPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
        int height, const int8_t* coeff, int bitDepth);
    // Integer position: plain copy (final) or conversion to intermediate precision.
    static void copyBlock(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
        int bitDepth, bool intermediate);

private:
    void predict(int taps, const Pel* ref, int refStride, Pel* dst, int dstStride, int width, int height,
        const int8_t* coeffX, const int8_t* coeffY, int bitDepth, bool intermediate);

    const DspContext* m_dsp;
};
