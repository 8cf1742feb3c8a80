#pragma once
// Deblocking of a whole picture, in place on its reconstruction planes: all
// vertical edges of the picture first, then all horizontal edges, on the
// 8-sample grid of coding, prediction and transform unit boundaries.

#include <cstdint>
#include <vector>

#include "common/TComLoopFilterBoundaries.h"

class TComDataCU;
class TComPic;
struct LoopFilterCu;

class TComLoopFilter {
public:
    enum EdgeDir { EDGE_VER = 0, EDGE_HOR = 1 };

    virtual ~TComLoopFilter() = default;

    // loop_filter_across_tiles_enabled_flag of the picture about to be filtered.
    void setFilterAcrossTiles(bool enabled) { m_filterAcrossTiles = enabled; }
    bool filterAcrossTiles() const { return m_filterAcrossTiles; }

    void deblockPicture(TComPic& pic);

    // Edge marks and boundary strengths of the CTU filtered last in the given
    // direction, by z-scan unit: mark 0 none, 1 prediction edge, 2 transform
    // (or coding unit) edge, at the unit's left (vertical) or top side.
    uint8_t edgeMark(EdgeDir dir, uint32_t unit) const
    {
        return unit < m_edge[dir].size() ? m_edge[dir][unit] : 0;
    }
    uint8_t boundaryStrength(EdgeDir dir, uint32_t unit) const
    {
        return unit < m_bs[dir].size() ? m_bs[dir][unit] : 0;
    }

private:
    void deblockCtu(TComPic& pic, uint32_t ctuAddr, EdgeDir dir);
    void markEdges(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir);
    bool outerEdgePermitted(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir) const;
    void computeStrengths(const TComPic& pic, const TComDataCU& ctu, EdgeDir dir);
    void filterLuma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir) const;
    void filterChroma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir) const;

    bool m_filterAcrossTiles = true;
    std::vector<uint8_t> m_edge[2];
    std::vector<uint8_t> m_bs[2];
    // P-side unit of every unit with a strength, found while computing it.
    std::vector<LoopFilterUnit> m_pSide[2];
};
