/*
 * Intra prediction of one square block. References are gathered from the reconstruction into
 * TComRefSamples and smoothed when the mode, size and component call for it. The result is then
 * handed to the planar, DC or angular kernel of the default DSP context. The three static
 * decisions are public so that other code can choose the same filters as the prediction.
 */
#include "common/TComPrediction.h"

#include "common/IntraTables.h"
#include "dsp/DspContext.h"

namespace {

// Floor of log2: 4 gives 2, 32 gives 5, 6 gives 2.
int log2Of(int size)
{
    int log2 = 0;
    while ((1 << (log2 + 1)) <= size)
        ++log2;
    return log2;
}

} // namespace

bool TComPrediction::usesFilteredReference(int size, const IntraPredParams& params)
{
    // Chroma counts as filterable only in 4:4:4.
    const bool filterComponent = params.compIdx == 0 || params.chromaFormatIdc == 3;
    return intraUseFilteredReference(params.mode, log2Of(size), filterComponent, params.intraSmoothingDisabled);
}

bool TComPrediction::usesDcEdgeFilter(int size, const IntraPredParams& params)
{
    return params.mode == INTRA_DC && params.compIdx == 0 && size < 32;
}

bool TComPrediction::usesGradientEdgeFilter(int size, const IntraPredParams& params)
{
    return (params.mode == INTRA_HOR || params.mode == INTRA_VER) && params.compIdx == 0 && size < 32
           && !(params.implicitRdpcm && params.transquantBypass);
}

void TComPrediction::predIntraBlock(const Pel* recon, ptrdiff_t reconStride, const RefSampleAvailability& availability,
                                    int size, const IntraPredParams& params, Pel* dst, ptrdiff_t dstStride)
{
    // Sizes outside 4..maxSize return without writing dst.
    if (size < 4 || size > m_refSamples.maxSize())
        return;
    // A bad component index falls back to luma, so the grid index stays within the three grids.
    const int compIdx = params.compIdx < 0 || params.compIdx > 2 ? 0 : params.compIdx;
    m_refSamples.fill(compIdx, recon, reconStride, size, size, availability, params.bitDepth);

    const bool useFiltered = usesFilteredReference(size, params);
    // Reset first, so the flag reads false whenever this block took the unfiltered references.
    m_lastStrong = false;
    if (useFiltered)
        m_lastStrong = m_refSamples.filter(compIdx, params.strongIntraSmoothing && compIdx == 0, params.bitDepthLuma);

    const Pel* ref = m_refSamples.predictorOrigin(compIdx, useFiltered);
    const ptrdiff_t refStride = m_refSamples.stride();
    const DspContext& dsp = dspDefault();
    // Planar comes first. DC also takes any mode outside 0..INTRA_ANGULAR_LAST, so an unknown mode
    // never reaches the angular kernel.
    if (params.mode == INTRA_PLANAR)
        dsp.ipred.planar(ref, refStride, dst, dstStride, size);
    else if (params.mode == INTRA_DC || params.mode < 0 || params.mode > INTRA_ANGULAR_LAST)
        dsp.ipred.dc(ref, refStride, dst, dstStride, size, usesDcEdgeFilter(size, params));
    else
        dsp.ipred.angular(ref, refStride, dst, dstStride, size, params.mode,
            usesGradientEdgeFilter(size, params), params.bitDepth);
}
