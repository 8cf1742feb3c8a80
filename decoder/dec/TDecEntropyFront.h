#pragma once
// Prediction-unit and transform-tree structure of a coding unit: calls the
// syntax parsers of TDecSbac in syntax order, applies motion data derivation
// to inter prediction units and parses the residual into the CTU's
// coefficient buffers.

#include <cstdint>

#include "common/TComDataCU.h"
#include "dec/CoeffExtentTable.h"
#include "dec/TDecSbac.h"

class TDecEntropyFront {
public:
    void setSbac(TDecSbac* sbac) { m_sbac = sbac; }
    TDecSbac* sbac() const { return m_sbac; }
    // Where the extents of parsed blocks are noted (null: nowhere).
    void setCoeffExtents(CoeffExtentTable* extents) { m_extents = extents; }

    // Intra luma and chroma modes, or the inter prediction units (view is
    // the CU decoder's view of the CU's depth, used for motion derivation).
    void parsePredictionInfo(TComDataCU& ctu, TComDataCU& view, uint32_t absPartIdx, uint32_t depth);
    // PCM when the SPS allows it at this CU size; true for a PCM CU.
    bool parsePcm(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseInterPus(TComDataCU& ctu, TComDataCU& view, uint32_t absPartIdx, uint32_t depth);
    // Motion of a skipped CU: merge index, candidates, motion.
    void parseSkippedCu(TComDataCU& ctu, TComDataCU& view, uint32_t absPartIdx, uint32_t depth);
    // rqt_root_cbf and the transform tree; dQpPending and chromaQpAdjPending
    // are cleared when their syntax is parsed.
    void parseResidualTree(
        TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, bool& dQpPending, bool& chromaQpAdjPending);
    void parseQp(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseChromaQpAdjustment(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    uint32_t parseMergeIndex(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx);

private:
    struct TransformTreeState {
        TComDataCU* ctu = nullptr;
        uint32_t cuAbsPartIdx = 0;
        uint32_t cuDepth = 0;
        bool intra = false;
        bool intraSplit = false;
        bool interSplit = false; // inter non-2Nx2N CU with max_transform_hierarchy_depth_inter 0
        uint32_t maxTrafoDepth = 0;
        bool* dQpPending = nullptr;
        bool* chromaQpAdjPending = nullptr;
    };

    void xTransformTree(TransformTreeState& state, uint32_t absPartIdx, uint32_t baseAbsPartIdx,
        uint32_t log2TrafoSize, uint32_t trDepth, uint32_t blkIdx);
    void xTransformUnit(TransformTreeState& state, uint32_t absPartIdx, uint32_t baseAbsPartIdx,
        uint32_t log2TrafoSize, uint32_t trDepth, uint32_t blkIdx);
    // residual_coding of one square block; flagsAbsPartIdx/flagsUnits is the
    // region its transform-skip and RDPCM flags cover.
    void xParseCoefficients(TransformTreeState& state, int comp, uint32_t flagsAbsPartIdx,
        uint32_t flagsUnits, uint32_t log2Size, TCoeff* coefficients);
    // Motion of PU puIdx from merge candidate mergeIndex.
    void xApplyMerge(TComDataCU& ctu, TComDataCU& view, uint32_t cuAbsPartIdx, uint32_t puAbsPartIdx,
        uint32_t depth, uint32_t puIdx, uint32_t mergeIndex, bool sharedList);
    // A bi-predicted 8x4 or 4x8 PU keeps list 0 only.
    void xRestrictSmallBiPrediction(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx);

    TDecSbac* m_sbac = nullptr;
    CoeffExtentTable* m_extents = nullptr;
};
