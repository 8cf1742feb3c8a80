// The C entries of the kernel tables: the plain kernels of decoder/common.

#include "dsp/DspContext.h"

#include "common/DeblockingKernels.h"
#include "common/IntraPrediction.h"
#include "common/InverseTransform.h"
#include "common/SaoKernels.h"
#include "common/TComSubpelFilter.h"
#include "common/TComWeightPrediction.h"

#include <algorithm>
#include <cstdint>

namespace {
// Kind is a compile-time constant, so each instantiation keeps one branch. Intermediate selects
// the biased 14-bit output; otherwise the output is clipped to bitDepth.
template <int N, int Kind, bool Intermediate>
void putC(Pel* dst, ptrdiff_t dstStride, const Pel* src, ptrdiff_t srcStride, int width, int height,
    const int8_t* coeffX, const int8_t* coeffY, int bitDepth)
{
    const int ss = int(srcStride), ds = int(dstStride);
    if (Kind == MC_COPY) {
        TComSubpelFilter::copyBlock(src, ss, dst, ds, width, height, bitDepth, Intermediate);
    } else if (Kind == MC_H) {
        TComSubpelFilter::filterPass<N, false, true, !Intermediate>(
            src, ss, dst, ds, width, height, coeffX, bitDepth);
    } else if (Kind == MC_V) {
        TComSubpelFilter::filterPass<N, true, true, !Intermediate>(
            src, ss, dst, ds, width, height, coeffY, bitDepth);
    } else {
        // The horizontal pass fills height + N - 1 rows, starting N/2 - 1 rows above the block, so
        // the vertical taps have data. For example, luma N=8 at height 64 gives 71 rows, which
        // fits the 64 x 71 buffer. This first pass always writes the intermediate form.
        Pel buffer[kMcMaxBlock * (kMcMaxBlock + N - 1)];
        const int rows = height + N - 1;
        TComSubpelFilter::filterPass<N, false, true, false>(
            src - (N / 2 - 1) * srcStride, ss, buffer, width, width, rows, coeffX, bitDepth);
        // The vertical pass starts N/2 - 1 rows into the buffer, at the row aligned with the
        // block's first row, and reads with stride width.
        TComSubpelFilter::filterPass<N, true, false, !Intermediate>(
            buffer + (N / 2 - 1) * width, width, dst, ds, width, height, coeffY, bitDepth);
    }
}

// Fills all eight entries for one tap count: index 1 holds the intermediate form and index 0 the
// final clipped form.
template <int N> void fillPut(McPutFn (&put)[4][2])
{
    put[MC_COPY][0] = putC<N, MC_COPY, false>;
    put[MC_COPY][1] = putC<N, MC_COPY, true>;
    put[MC_H][0] = putC<N, MC_H, false>;
    put[MC_H][1] = putC<N, MC_H, true>;
    put[MC_V][0] = putC<N, MC_V, false>;
    put[MC_V][1] = putC<N, MC_V, true>;
    put[MC_HV][0] = putC<N, MC_HV, false>;
    put[MC_HV][1] = putC<N, MC_HV, true>;
}

void addResidualC(Pel* pred, ptrdiff_t predStride, const Pel* res, ptrdiff_t resStride, Pel* picture,
    ptrdiff_t pictureStride, int width, int height, int maxValue)
{
    for (int y = 0; y < height; y++) {
        // Runs of 8 through a local array, so that the compiler vectorises them.
        int x = 0;
        // Widths that are not a multiple of 8 finish in the scalar loop below; e.g. width 12 gives
        // one run of 8 and then 4 single samples.
        for (; x + 8 <= width; x += 8) {
            Pel sum[8];
            for (int i = 0; i < 8; i++)
                sum[i] = Pel(std::min(maxValue, std::max(0, int(pred[x + i]) + int(res[x + i]))));
            for (int i = 0; i < 8; i++) {
                pred[x + i] = sum[i];
                picture[x + i] = sum[i];
            }
        }
        for (; x < width; x++) {
            pred[x] = Pel(std::min(maxValue, std::max(0, int(pred[x]) + int(res[x]))));
            picture[x] = pred[x];
        }
        pred += predStride;
        res += resStride;
        picture += pictureStride;
    }
}

void narrowRowC(uint8_t* dst, const Pel* src, int count)
{
    // Keeps only the low byte of each sample, with no clipping.
    for (int i = 0; i < count; i++)
        dst[i] = uint8_t(src[i]);
}

template <int Log2Size, bool Dst>
void inverseC(TCoeff* block, Pel* residual, ptrdiff_t stride, int bitDepth, bool extendedPrecision, int width,
    int height)
{
    constexpr int kSize = 1 << Log2Size;
    // The sparse transform works in place on block. The whole kSize x kSize result is then read
    // from it, even when width x height is smaller.
    inverseTransform2DSparse(block, Log2Size, Dst, bitDepth, extendedPrecision, width, height);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++)
            residual[y * stride + x] = Pel(std::clamp<TCoeff>(block[y * kSize + x], INT16_MIN, INT16_MAX));
}
} // namespace

void dspInitC(DspContext& dsp)
{
    // Luma gets the 8-tap kernels and chroma the 4-tap ones; the weighting entries are the plain
    // TComWeightPrediction functions.
    fillPut<8>(dsp.mc.put[MC_LUMA]);
    fillPut<4>(dsp.mc.put[MC_CHROMA]);
    dsp.mc.avgUni = TComWeightPrediction::defaultUni;
    dsp.mc.avgBi = TComWeightPrediction::defaultBi;
    dsp.mc.weightUni = TComWeightPrediction::explicitUni;
    dsp.mc.weightBi = TComWeightPrediction::explicitBi;

    // Only the 4x4 size has a DST entry; the indices follow TransformKind.
    dsp.itx.inverse[TX_DST4] = inverseC<2, true>;
    dsp.itx.inverse[TX_DCT4] = inverseC<2, false>;
    dsp.itx.inverse[TX_DCT8] = inverseC<3, false>;
    dsp.itx.inverse[TX_DCT16] = inverseC<4, false>;
    dsp.itx.inverse[TX_DCT32] = inverseC<5, false>;
    dsp.itx.addResidual = addResidualC;

    dsp.ipred.planar = predictPlanar;
    dsp.ipred.dc = predictDc;
    dsp.ipred.angular = predictAngular;
    dsp.ipred.filterReference = filterReferenceGrid;

    dsp.sao.band = saoBandOffset;
    dsp.sao.edge = saoEdgeOffset;

    dsp.deblock.luma = deblockLumaSegment;
    dsp.deblock.chroma = deblockChromaSegment;

    dsp.pixel.narrow = narrowRowC;
}
