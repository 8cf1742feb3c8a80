#pragma once
// Deblocking of a whole picture, in place on its reconstruction planes: all
// vertical edges of the picture first, then all horizontal edges, on the
// 8-sample grid of coding, prediction and transform unit boundaries. Each
// pass can split the picture into CTU rows filtered on several threads: a
// vertical edge changes samples of its own lines only, and the horizontal
// edges of two rows never touch the same lines.

#include <cstdint>
#include <vector>

#include "common/TComLoopFilterBoundaries.h"

class TComDataCU;
class TComPic;
class TComPicYuv;
class ThreadPool;
struct LoopFilterCu;

class TComLoopFilter {
public:
    enum EdgeDir { EDGE_VER = 0, EDGE_HOR = 1 };

    virtual ~TComLoopFilter() = default;

    // loop_filter_across_tiles_enabled_flag of the picture about to be filtered.
    void setFilterAcrossTiles(bool enabled) { m_filterAcrossTiles = enabled; }
    bool filterAcrossTiles() const { return m_filterAcrossTiles; }

    // With a pool, each pass runs its CTU rows on the pool's threads.
    void deblockPicture(TComPic& pic, ThreadPool* pool = nullptr);

    // Row by row: prepare() once per picture for the given number of
    // threads, then one direction of one CTU row at a time (member: the
    // calling thread's scratch). The vertical pass of a row must precede
    // its horizontal pass and the horizontal pass of the row below.
    void prepare(const TComPic& pic, int threads);
    void deblockRow(TComPic& pic, uint32_t row, EdgeDir dir, int member);

    // Planes filtered instead of the picture's reconstruction (null: the
    // picture's own); they must have the picture's geometry.
    void setTarget(TComPicYuv* planes) { m_target = planes; }

    // Edge marks and boundary strengths of the CTU the calling thread
    // filtered last in the given direction, by z-scan unit: mark 0 none,
    // 1 prediction edge, 2 transform (or coding unit) edge, at the unit's
    // left (vertical) or top side.
    uint8_t edgeMark(EdgeDir dir, uint32_t unit) const
    {
        return !m_scratch.empty() && unit < m_scratch[0].edge[dir].size() ? m_scratch[0].edge[dir][unit] : 0;
    }
    uint8_t boundaryStrength(EdgeDir dir, uint32_t unit) const
    {
        return !m_scratch.empty() && unit < m_scratch[0].bs[dir].size() ? m_scratch[0].bs[dir][unit] : 0;
    }

private:
    // Per-CTU marks and strengths of one thread.
    struct Scratch {
        std::vector<uint8_t> edge[2];
        std::vector<uint8_t> bs[2];
        // P-side unit of every unit with a strength, found while computing it.
        std::vector<LoopFilterUnit> pSide[2];
        // Raster indices of the units with a strength, in marking order: the
        // first filteredCount entries.
        std::vector<uint16_t> filtered;
        uint32_t filteredCount = 0;
    };

    void deblockCtu(TComPic& pic, uint32_t ctuAddr, EdgeDir dir, Scratch& s) const;
    // Marks the edges of one coding unit with their strengths.
    void markEdges(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir, Scratch& s) const;
    // The CTU holding the P sides of a coding unit's outer edge, if it may be filtered.
    LoopFilterUnit outerNeighbour(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir) const;
    void filterLuma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir, const Scratch& s) const;
    void filterChroma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir, const Scratch& s) const;

    TComPicYuv& planesOf(TComPic& pic) const;

    bool m_filterAcrossTiles = true;
    TComPicYuv* m_target = nullptr;
    std::vector<Scratch> m_scratch; // per thread
};
