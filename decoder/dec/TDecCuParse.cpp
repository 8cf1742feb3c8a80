// Coding quadtree and coding-unit parse of a CTU.

#include "dec/TDecCu.h"

#include "analysis/PictureAnalysis.h"
#include "common/TComPic.h"
#include "dec/TDecParseHelpers.h"

// Builds one view per depth, sized to the coding unit at that depth. For example, depthCount 4 and
// a 64 x 64 CTU give totalDepth 3, 64 units per CTU, unitSize 8, and views of 64, 16, 4 and 1
// units at 64, 32, 16 and 8 samples.
void TDecCu::create(uint32_t depthCount, uint32_t ctuWidth, uint32_t ctuHeight, ChromaFormat chromaFormat)
{
    if (depthCount == m_views.size() && ctuWidth == m_ctuWidth && ctuHeight == m_ctuHeight
        && chromaFormat == m_chromaFormat)
        return;
    destroy();
    m_ctuWidth = ctuWidth;
    m_ctuHeight = ctuHeight;
    m_chromaFormat = chromaFormat;
    const uint32_t totalDepth = depthCount > 0 ? depthCount - 1 : 0;
    const uint32_t unitsPerCtu = 1u << (2 * totalDepth);
    // The shift is done only for totalDepth below 32, where shifting a 32-bit value is defined.
    const uint32_t unitSize = totalDepth < 32 ? ctuWidth >> totalDepth : 1;
    for (uint32_t depth = 0; depth < depthCount; depth++) {
        auto view = std::make_unique<TComDataCU>();
        view->create(
            chromaFormat, unitsPerCtu >> (2 * depth), ctuWidth >> depth, ctuHeight >> depth, true, unitSize);
        m_views.push_back(std::move(view));
    }
}

void TDecCu::destroy()
{
    for (auto& view : m_views)
        view->destroy();
    m_views.clear();
    m_ctuWidth = m_ctuHeight = 0;
}

TComDataCU& TDecCu::xView(uint32_t depth)
{
    // Depths past the deepest view are served by the deepest view.
    return *m_views[depth < m_views.size() ? depth : m_views.size() - 1];
}

// Stamps the CTU with this decoder and a new extents serial so reconstructCtu can tell whether the
// extents belong to it. The pending QP and chroma adjustment flags restart at each CTU.
void TDecCu::parseCtu(TComDataCU& ctu, bool& isLast)
{
    isLast = false;
    ctu.setParseStamp(this, m_extents.startCtu());
    m_entropy->setCoeffExtents(&m_extents);
    m_dQpPending = ctuPps(ctu).useDQP;
    m_chromaQpAdjPending = ctuSlice(ctu).cuChromaQpOffsetEnabledFlag;
    PictureAnalysis* analysis = ctu.pic()->analysis();
    if (analysis)
        analysis->ctuDataStart(ctu, *m_entropy->sbac()->engine());
    xParseCodingQuadtree(ctu, 0, 0, isLast);
    if (analysis)
        analysis->ctuEnd(ctu, *m_entropy->sbac()->engine());
}

void TDecCu::xParseCodingQuadtree(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, bool& isLast)
{
    const TComSPS& sps = ctuSps(ctu);
    const TComPPS& pps = ctuPps(ctu);
    const TComSlice& slice = ctuSlice(ctu);
    const uint32_t x = ctu.pelX() + unitPelX(ctu, absPartIdx);
    const uint32_t y = ctu.pelY() + unitPelY(ctu, absPartIdx);
    const uint32_t size = ctu.ctuWidth() >> depth;
    const uint32_t maxCuDepth = sps.log2DiffMaxMinCodingBlockSize;
    // Only a coding unit lying wholly inside the picture codes split_cu_flag. A unit crossing the
    // edge splits implicitly while deeper levels exist.
    const bool inside = x + size <= sps.picWidthInLumaSamples && y + size <= sps.picHeightInLumaSamples;
    const bool chromaOffsets = slice.cuChromaQpOffsetEnabledFlag;
    const uint32_t chromaOffsetDepth = uint32_t(pps.rangeExtension.diffCuChromaQpOffsetDepth);

    bool split;
    if (inside) {
        m_entropy->sbac()->parseSplitCuFlag(ctu, absPartIdx, depth);
        // The split decision is read back from the CU depth that the flag parse stores.
        split = ctu.cuDepth(absPartIdx) > depth && depth < maxCuDepth;
    } else {
        split = depth < maxCuDepth && depth + 1 < m_views.size();
    }

    if (split) {
        // A split at maxCuDQPDepth starts one quantisation group covering all four children. Its
        // predicted QP is stored over the whole group before any child is parsed.
        if (pps.useDQP && depth == pps.maxCuDQPDepth) {
            m_dQpPending = true;
            m_groupQp = ctu.refQp(absPartIdx);
            ctu.setQp(m_groupQp, absPartIdx, depth);
        }
        if (chromaOffsets && depth == chromaOffsetDepth)
            m_chromaQpAdjPending = true;
        const uint32_t quarter = ctu.cuUnitsAtDepth(depth + 1);
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t child = absPartIdx + i * quarter;
            const uint32_t childX = ctu.pelX() + unitPelX(ctu, child);
            const uint32_t childY = ctu.pelY() + unitPelY(ctu, child);
            // Children starting outside the picture, or after end_of_slice_segment_flag was set,
            // are marked outside and not parsed.
            if (!isLast && childX < sps.picWidthInLumaSamples && childY < sps.picHeightInLumaSamples)
                xParseCodingQuadtree(ctu, child, depth + 1, isLast);
            else
                ctu.markOutside(child, depth + 1);
        }
        // If no child parsed a delta QP, the whole group keeps the predicted QP.
        if (pps.useDQP && depth == pps.maxCuDQPDepth && m_dQpPending)
            ctu.setQp(m_groupQp, absPartIdx, depth);
        return;
    }

    if (!inside)
        ctu.setCuDepth(int(depth), absPartIdx);
    // A leaf at or above the group depth is a quantisation group of its own.
    if (pps.useDQP && depth <= pps.maxCuDQPDepth) {
        m_dQpPending = true;
        m_groupQp = ctu.refQp(absPartIdx);
        ctu.setQp(m_groupQp, absPartIdx, depth);
    }
    if (chromaOffsets && depth <= chromaOffsetDepth)
        m_chromaQpAdjPending = true;

    xParseCodingUnit(ctu, absPartIdx, depth);
    if (PictureAnalysis* analysis = ctu.pic()->analysis())
        analysis->cuEnd(ctu, absPartIdx, depth, *m_entropy->sbac()->engine());
    xFinishCu(ctu, absPartIdx, depth, isLast);
}

void TDecCu::xParseCodingUnit(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth)
{
    TDecSbac& sbac = *m_entropy->sbac();
    if (ctuPps(ctu).transquantBypassEnabledFlag)
        sbac.parseCuTransquantBypassFlag(ctu, absPartIdx, depth);
    sbac.parseCuSkipFlag(ctu, absPartIdx, depth);
    if (ctu.skipFlag(absPartIdx)) {
        m_entropy->parseSkippedCu(ctu, xView(depth), absPartIdx, depth);
        return;
    }
    sbac.parsePredModeFlag(ctu, absPartIdx, depth);
    sbac.parsePartMode(ctu, absPartIdx, depth);
    if (ctu.predMode(absPartIdx) == MODE_INTRA && ctu.partSize(absPartIdx) == PART_2Nx2N
        && m_entropy->parsePcm(ctu, absPartIdx, depth))
        return;
    m_entropy->parsePredictionInfo(ctu, xView(depth), absPartIdx, depth);
    if (PictureAnalysis* analysis = ctu.pic()->analysis())
        analysis->predictionEnd(ctu, *sbac.engine());
    m_entropy->parseResidualTree(ctu, absPartIdx, depth, m_dQpPending, m_chromaQpAdjPending);
}

void TDecCu::xFinishCu(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, bool& isLast)
{
    // Once a delta QP has been parsed (pending cleared), the unit takes the coded QP; otherwise it
    // keeps the group's predicted QP.
    if (ctuPps(ctu).useDQP)
        ctu.setQp(m_dQpPending ? m_groupQp : ctu.codedQp(), absPartIdx, depth);
    if (ctuSlice(ctu).cuChromaQpOffsetEnabledFlag && !m_chromaQpAdjPending)
        ctu.setChromaQpAdj(ctu.codedChromaQpAdj(), absPartIdx, depth);
    if (xIsLastCuOfCtu(ctu, absPartIdx, depth))
        isLast = m_entropy->sbac()->parseTerminatingBit() != 0;
}

// True when the unit's bottom-right corner reaches a CTU boundary or the picture edge in both
// directions. For example, with 64-wide CTUs, a 16-sample unit at x 48 ends at 64, and 64 % 64 ==
// 0.
bool TDecCu::xIsLastCuOfCtu(const TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth) const
{
    const TComSPS& sps = ctuSps(ctu);
    const uint32_t size = ctu.ctuWidth() >> depth;
    const uint32_t right = ctu.pelX() + unitPelX(ctu, absPartIdx) + size;
    const uint32_t bottom = ctu.pelY() + unitPelY(ctu, absPartIdx) + size;
    const uint32_t ctuSize = ctu.ctuWidth();
    return (right % ctuSize == 0 || right == sps.picWidthInLumaSamples)
        && (bottom % ctuSize == 0 || bottom == sps.picHeightInLumaSamples);
}
