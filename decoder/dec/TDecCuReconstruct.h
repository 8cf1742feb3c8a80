#pragma once
// Reconstruction of a parsed CTU into its picture's reconstruction planes:
// the coding quadtree walk, intra (with PCM and bypass) and inter coding
// units, and the residual of every transform block.

#include <cstdint>
#include <vector>

#include "common/Dequant.h"
#include "common/TComChromaFormat.h"
#include "common/TComDequantTransform.h"
#include "common/TComPrediction.h"
#include "common/TComSubpelFilter.h"
#include "common/TypeDef.h"
#include "dec/CoeffExtentTable.h"

class TComDataCU;
class TComPic;
class TComPPS;
class TComSPS;
class TComSlice;

// One block of samples per component, sized once for a coding unit of one depth.
struct CuSampleBuffer {
    std::vector<Pel> plane[MAX_NUM_COMPONENT];
    int stride[MAX_NUM_COMPONENT] = {};
    int height[MAX_NUM_COMPONENT] = {};

    void create(int width, int height, ChromaFormat format);
    Pel* at(int comp, int x, int y) { return plane[comp].data() + y * stride[comp] + x; }
    void clear(int comp, int width, int height);
};

class TDecCuReconstructor {
public:
    TDecCuReconstructor();

    void reconstructCtu(TComDataCU& ctu);
    // Extents of the levels noted when the CTU was parsed (null: searched).
    void setCoeffExtents(const CoeffExtentTable* extents) { m_extents = extents; }

private:
    // Facts of the CTU being reconstructed, fixed for all its coding units.
    struct CtuContext {
        TComDataCU* ctu = nullptr;
        TComPic* pic = nullptr;
        const TComSlice* slice = nullptr;
        const TComSPS* sps = nullptr;
        const TComPPS* pps = nullptr;
        ChromaFormat format = CHROMA_420;
        int components = 3;
        uint32_t ctuTs = 0;
        uint32_t picWidth = 0;
        uint32_t picHeight = 0;
        // Neighbouring CTUs whose units intra blocks may read, by (dy + 1) * 3 + dx + 1;
        // found on first use (bit set in neighboursKnown).
        const TComDataCU* neighbours[9] = {};
        uint32_t neighboursKnown = 0;
    };
    // The coding unit being reconstructed.
    struct CuContext {
        uint32_t z = 0; // first unit in the CTU
        uint32_t depth = 0;
        int x = 0; // luma position in the picture
        int y = 0;
        int size = 0; // luma size
        bool intra = false;
        bool bypass = false;
    };
    // A transform block of one component: its first unit, luma transform
    // depth of its cbf bit, size and position inside the coding unit.
    struct BlockRef {
        int comp = 0;
        uint32_t z = 0;
        uint32_t cbfDepth = 0;
        int log2Size = 2;
    };

    void xPrepare(const TComSPS& sps);
    void xWalkQuadtree(uint32_t z, uint32_t depth);
    void xReconstructCu(uint32_t z, uint32_t depth);

    // PCM and bypass.
    void xReconstructPcm(const CuContext& cu);
    void xStoreBypassSamples(const CuContext& cu);

    // Intra.
    void xReconstructIntra(const CuContext& cu);
    void xIntraBlock(const CuContext& cu, const BlockRef& block);
    int xIntraMode(const CuContext& cu, int comp, uint32_t z) const;
    bool xUnitAvailable(int lumaX, int lumaY, uint32_t currentZ);
    // xUnitAvailable of count luma positions from (lumaX, lumaY), step
    // samples apart down a column (vertical) or along a row, into out.
    void xUnitsAvailable(int lumaX, int lumaY, bool vertical, int step, int count, uint32_t currentZ, bool* out);
    const TComDataCU* xNeighbourCtu(int dx, int dy);

    // Inter.
    void xReconstructInter(const CuContext& cu);
    void xPredictPu(const CuContext& cu, uint32_t puZ, int puX, int puY, int puW, int puH);

    // The transform blocks of one channel of the coding unit, in decoding
    // order, into m_blocks: the transform tree walked by tuDepth, 4:2:0
    // chroma of four 4x4 luma blocks with the last of them, 4:2:2 chroma as
    // two square halves.
    void xCollectBlocks(const CuContext& cu, bool chroma);
    void xCollectTree(
        const CuContext& cu, uint32_t z, int log2Size, uint32_t trDepth, uint32_t blkIdx, bool chroma);
    void xCollectChroma(
        const CuContext& cu, uint32_t z, int log2SizeLuma, uint32_t trDepth, uint32_t halfCbfDepth);

    // Residual of one transform block into the depth's residual buffer; the
    // chroma blocks of 4:2:2 are handled as their two square halves by the caller.
    void xResidualBlock(const CuContext& cu, const BlockRef& block, int intraMode);
    // Adds the chroma block's share of the luma residual; false when it has none.
    bool xCrossComponent(const CuContext& cu, const BlockRef& block);
    // Adds the block's residual to the prediction in the picture.
    void xAddResidual(const CuContext& cu, const BlockRef& block);
    int xQp(const CuContext& cu, int comp) const;
    const int32_t* xScalingFactors(int comp, int log2Size, bool intra) const;

    Pel* xPicture(int comp, int x, int y);
    int xPictureStride(int comp) const;
    int xShiftX(int comp) const { return componentShiftX(m_ctx.format, comp); }
    int xShiftY(int comp) const { return componentShiftY(m_ctx.format, comp); }

    CtuContext m_ctx;
    // Sizes the buffers were made for.
    uint32_t m_ctuWidth = 0;
    uint32_t m_ctuHeight = 0;
    uint32_t m_depthCount = 0;
    ChromaFormat m_format = CHROMA_420;
    std::vector<CuSampleBuffer> m_residual; // per depth

    TComPrediction m_intra;
    TComDequantTransform m_transform;
    TComSubpelFilter m_filter;
    CuSampleBuffer m_listPrediction[2];
    std::vector<BlockRef> m_blocks;

    // Factors of the scaling lists in use, rebuilt only when they change.
    ScalingFactorTables m_scaling;
    const CoeffExtentTable* m_extents = nullptr;
    // Where m_scaling was last checked against.
    struct ScalingSource {
        const TComScalingList* lists = nullptr;
        const TComSlice* slice = nullptr;
        const TComPic* pic = nullptr;
        uint32_t ctuAddr = 0;
        uint32_t ctuTs = 0;
    } m_scalingSource;
};
