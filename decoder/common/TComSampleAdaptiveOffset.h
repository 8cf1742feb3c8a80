#pragma once
// Sample adaptive offset over a deblocked picture: resolves the per-CTU
// parameters (merges included), applies the offsets CTU by CTU in place, and
// puts back the samples the in-loop filters must not change (PCM with its
// loop filter disabled, transquant bypass). Each CTU row is a band that can
// run on its own thread: the deblocked lines on either side of every band
// are kept before filtering starts, and within a band each CTU reads its left
// neighbour's last column as it was before that neighbour was filtered.

#include <cstdint>
#include <vector>

#include "common/TComChromaFormat.h"
#include "common/TComPicYuv.h"

class TComDataCU;
class TComPic;
class ThreadPool;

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
    // Applies the resolved parameters to the whole picture, its CTU rows
    // spread over the pool's threads when one is given.
    void applySao(TComPic& pic, ThreadPool* pool = nullptr);
    // Restores PCM (with pcm_loop_filter_disabled_flag) and transquant-bypass
    // coding units from their stored samples, when the SPS/PPS allow either.
    void restoreUnfilteredSamples(TComPic& pic) const;

    // Row by row, in row order: beginPicture() clears the parameters and
    // sizes the buffers; reconstructRowParams() resolves a row (after the
    // row above); saveBandEdge() keeps the deblocked line above (side 0) or
    // below (side 1) a row once that line is final; applyRow() filters a
    // row once both its lines are kept and the deblocking of the row and
    // the rows beside it is done; restoreRow() follows applyRow().
    void beginPicture(const TComPic& pic, int threads);
    // Scratch for applyRow() on this many threads at once.
    void prepareThreads(int threads);
    void reconstructRowParams(TComPic& pic, uint32_t row);
    void saveBandEdge(const TComPic& pic, uint32_t row, int side);
    void applyRow(TComPic& pic, uint32_t row, int member);
    void restoreRow(TComPic& pic, uint32_t row) const;

    // Planes filtered instead of the picture's reconstruction (null: the
    // picture's own); they must have the picture's geometry.
    void setTarget(TComPicYuv* planes) { m_target = planes; }

    const SaoResolvedParams* resolved(uint32_t ctuAddr, int comp) const
    {
        const size_t i = size_t(ctuAddr) * MAX_NUM_COMPONENT + size_t(comp);
        return comp >= 0 && comp < MAX_NUM_COMPONENT && i < m_resolved.size() ? &m_resolved[i] : nullptr;
    }
    bool componentUsed(int comp) const { return comp >= 0 && comp < MAX_NUM_COMPONENT && m_used[comp]; }

private:
    // One thread's block of deblocked samples with a one-sample ring, and
    // the last column of the CTU filtered before, per component.
    struct Scratch {
        std::vector<Pel> block;
        std::vector<Pel> column[MAX_NUM_COMPONENT];
    };

    // The deblocked line above and below every CTU row, one sample wider on
    // each side.
    void saveBandEdges(const TComPic& pic);
    void sizeBandEdges(const TComPic& pic);
    void resolveCtu(TComPic& pic, uint32_t addr);
    TComPicYuv* planesOf(TComPic& pic) const;
    const TComPicYuv* planesOf(const TComPic& pic) const;
    void applyToRow(TComPic& pic, uint32_t row, Scratch& scratch);
    void applyToCtu(TComPic& pic, uint32_t ctuAddr, Scratch& scratch);
    void restoreCodingUnits(TComPic& pic, uint32_t ctuAddr) const;

    std::vector<SaoResolvedParams> m_resolved; // per CTU, per component
    bool m_used[MAX_NUM_COMPONENT] = {};
    std::vector<Scratch> m_scratch; // per thread
    // Per component: for every CTU row, the line above it then the line below it.
    std::vector<Pel> m_bandEdges[MAX_NUM_COMPONENT];
    int m_edgeStride[MAX_NUM_COMPONENT] = {};
    TComPicYuv* m_target = nullptr;
};
