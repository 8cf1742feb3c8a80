#pragma once
// Sample prediction. This part: intra prediction of one square block.

#include "common/IntraPrediction.h"
#include "common/TComRefSamples.h"
#include "common/TypeDef.h"

#include <cstddef>

struct IntraPredParams {
    int compIdx = 0;                  // 0 luma, 1 Cb, 2 Cr
    int mode = 1;                     // final mode of the block (0..34)
    int bitDepth = 8;                 // of the component
    int bitDepthLuma = 8;             // for the strong smoothing threshold
    int chromaFormatIdc = 1;          // 0 = 4:0:0 .. 3 = 4:4:4
    bool intraSmoothingDisabled = false;   // intra_smoothing_disabled_flag
    bool strongIntraSmoothing = false;     // strong_intra_smoothing_enabled_flag
    bool implicitRdpcm = false;            // implicit_rdpcm_enabled_flag
    bool transquantBypass = false;         // cu_transquant_bypass_flag
};

class TComPrediction {
public:
    // Sizes the reference grids for the largest block.
    void initIntraPrediction(int maxSize) { m_refSamples.create(maxSize); }

    // Predicts the size x size block whose top-left reconstructed sample
    // would be at recon into dst: gathers references from recon's plane,
    // filters them when the mode and size call for it, then predicts.
    void predIntraBlock(const Pel* recon, ptrdiff_t reconStride, const RefSampleAvailability& availability,
                        int size, const IntraPredParams& params, Pel* dst, ptrdiff_t dstStride);

    // Decisions the prediction takes, exposed for the reconstruction and tests.
    static bool usesFilteredReference(int size, const IntraPredParams& params);
    static bool usesDcEdgeFilter(int size, const IntraPredParams& params);
    static bool usesGradientEdgeFilter(int size, const IntraPredParams& params);

    const TComRefSamples& refSamples() const { return m_refSamples; }
    // Whether the last filtered block used the bilinear smoothing.
    bool lastUsedStrongSmoothing() const { return m_lastStrong; }

private:
    TComRefSamples m_refSamples;
    bool m_lastStrong = false;
};
