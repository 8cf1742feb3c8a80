#pragma once
// Coding-unit decoder: parses the coding quadtree of a CTU with the QP and
// chroma QP adjustment bookkeeping of its quantisation groups, and
// reconstructs the CTU afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/TComDataCU.h"
#include "dec/CoeffExtentTable.h"
#include "dec/TDecCuReconstruct.h"
#include "dec/TDecEntropyFront.h"

class TDecCu {
public:
    TDecCu() = default;
    TDecCu(const TDecCu&) = delete;
    TDecCu& operator=(const TDecCu&) = delete;

    void setEntropyFront(TDecEntropyFront* front) { m_entropy = front; }

    // Sizes the per-depth views for CTUs of the given size and depth count
    // (kept when unchanged).
    void create(uint32_t depthCount, uint32_t ctuWidth, uint32_t ctuHeight, ChromaFormat chromaFormat);
    void destroy();

    // Parses the coding quadtree of the CTU; isLast receives
    // end_of_slice_segment_flag.
    void parseCtu(TComDataCU& ctu, bool& isLast);
    // Reconstructs a parsed CTU into its picture's reconstruction planes.
    void reconstructCtu(TComDataCU& ctu);

    bool dQpPending() const { return m_dQpPending; }
    bool chromaQpAdjPending() const { return m_chromaQpAdjPending; }

private:
    void xParseCodingQuadtree(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, bool& isLast);
    void xParseCodingUnit(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void xFinishCu(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, bool& isLast);
    bool xIsLastCuOfCtu(const TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth) const;
    TComDataCU& xView(uint32_t depth);

    TDecEntropyFront* m_entropy = nullptr;
    std::vector<std::unique_ptr<TComDataCU>> m_views;
    uint32_t m_ctuWidth = 0;
    uint32_t m_ctuHeight = 0;
    ChromaFormat m_chromaFormat = CHROMA_420;
    bool m_dQpPending = false;
    bool m_chromaQpAdjPending = false;
    // Predicted QP of the quantisation group being parsed: it depends only on
    // units decoded before the group starts.
    int m_groupQp = 0;
    TDecCuReconstructor m_reconstructor;
    // Extents noted by the last parseCtu; reconstructCtu uses them only for
    // the CTU that parse stamped.
    CoeffExtentTable m_extents;
};
