#pragma once
// Sample adaptive offset over a deblocked picture: resolves the per-CTU
// parameters (merges included), applies the offsets CTU by CTU from a copy of
// the deblocked picture, and puts back the samples the in-loop filters must
// not change (PCM with its loop filter disabled, transquant bypass).

#include <cstdint>
#include <vector>

#include "common/TComChromaFormat.h"
#include "common/TComPicYuv.h"

class TComDataCU;
class TComPic;

// Final parameters of one component of one CTU. offsets holds, scaled by the
// offset scale, the offset of every band (band offset) or, at 0..4, the
// full-valley, half-valley, plain, half-peak and full-peak offsets.
struct SaoResolvedParams {
    int mode = 0; // 0 off, otherwise applied
    int type = -1; // 0..3 edge class, 4 band offset
    int offsets[32] = {};
};

class TComSampleAdaptiveOffset {
public:
    virtual ~TComSampleAdaptiveOffset() = default;

    // Resolves merges and scales the offsets of every CTU of the picture.
    void reconstructParams(TComPic& pic);
    // Applies the resolved parameters to the whole picture.
    void applySao(TComPic& pic);
    // Restores PCM (with pcm_loop_filter_disabled_flag) and transquant-bypass
    // coding units from their stored samples, when the SPS/PPS allow either.
    void restoreUnfilteredSamples(TComPic& pic) const;

    const SaoResolvedParams* resolved(uint32_t ctuAddr, int comp) const
    {
        const size_t i = size_t(ctuAddr) * MAX_NUM_COMPONENT + size_t(comp);
        return comp >= 0 && comp < MAX_NUM_COMPONENT && i < m_resolved.size() ? &m_resolved[i] : nullptr;
    }
    bool componentUsed(int comp) const { return comp >= 0 && comp < MAX_NUM_COMPONENT && m_used[comp]; }

private:
    void applyToCtu(TComPic& pic, uint32_t ctuAddr);
    void restoreCodingUnits(TComPic& pic, uint32_t ctuAddr) const;

    std::vector<SaoResolvedParams> m_resolved; // per CTU, per component
    bool m_used[MAX_NUM_COMPONENT] = {};
    TComPicYuv m_deblocked; // copy of the picture read by the filter
};
