#pragma once
// The walk over a picture's coding data that produces the overlay layers and,
// while a selection is probed, the selection record. Owns the per-depth
// scratch views it reads coding units through; they are rebuilt when a
// picture's CTU size, depth or chroma format differs from theirs.

#include <cstdint>
#include <memory>
#include <vector>

#include "view/collect/OverlayLayers.h"

class TComDataCU;
class TComPic;
struct FrameStatistics;

class OverlayCollector {
public:
    OverlayCollector();
    ~OverlayCollector();
    OverlayCollector(const OverlayCollector&) = delete;
    OverlayCollector& operator=(const OverlayCollector&) = delete;

    // Fills layers.ctuGridLines for the picture (cleared for none).
    static void buildCtuGrid(const TComPic* pic, OverlayLayers& layers);

    // Clears every layer but the grid, the three highlights and the selection
    // lists, then walks every CTU of the picture (if any).
    void collect(const TComPic* pic, const SelectionProbe& probe, OverlayLayers& layers,
        SelectionInfo& selection, FrameStatistics* statistics);

    const SelectionRect& selCuRect() const { return m_selCuRect; }
    const SelectionRect& selPuRect() const { return m_selPuRect; }
    const SelectionRect& selTuRect() const { return m_selTuRect; }
    void clearHighlights();

    // Number of scratch views currently held (one per coding depth).
    size_t scratchViewCount() const { return m_views.size(); }

private:
    void ensureViews(const TComPic& pic);
    void releaseViews();
    bool hits(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void visitCu(TComDataCU& ctu, uint32_t z, uint32_t depth);
    void visitInterPus(const TComDataCU& v);
    void visitIntraCu(const TComDataCU& v, int32_t x, int32_t y);
    void visitTransformNode(const TComDataCU& v, bool intra, uint32_t t, uint32_t z, int32_t x, int32_t y,
        int32_t w, int32_t h);

    const TComPic* m_pic = nullptr;
    int32_t m_picWidth = 0;
    int32_t m_picHeight = 0;
    SelectionProbe m_probe;
    OverlayLayers* m_layers = nullptr;
    SelectionInfo* m_selection = nullptr;
    FrameStatistics* m_statistics = nullptr;
    SelectionRect m_selCuRect, m_selPuRect, m_selTuRect;

    std::vector<std::unique_ptr<TComDataCU>> m_views;
    uint32_t m_viewCtuWidth = 0;
    uint32_t m_viewDepth = 0;
    int m_viewChroma = -1;
};
