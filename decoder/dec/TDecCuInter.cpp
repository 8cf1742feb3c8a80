// Inter reconstruction of a coding unit: motion compensation of each
// prediction unit, then the residual of its transform tree.

#include "dec/TDecCuReconstruct.h"

#include <algorithm>

#include "common/TComPic.h"
#include "common/TComPredictionInter.h"
#include "common/TComWeightPrediction.h"
#include "dec/TDecParseHelpers.h"
#include "dsp/DspContext.h"

// Predicts every prediction unit of the inter coding unit straight into the picture. It then
// returns early when no component has a cbf set at transform depth 0. Otherwise it adds the
// residual of each coded transform block, doing all luma blocks before any chroma block.
void TDecCuReconstructor::xReconstructInter(const CuContext& cu)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const int partMode = ctu.partSize(cu.z);
    const uint32_t cuUnits = ctu.cuUnitsAtDepth(cu.depth);
    // puCountOf gives the number of prediction units for partMode. puGeometryOf gives each unit's
    // offset in minimum units from cu.z and its size in luma samples.
    for (int pu = 0; pu < puCountOf(partMode); pu++) {
        const PuGeometry geometry
            = puGeometryOf(partMode, uint32_t(pu), uint32_t(cu.size), uint32_t(cu.size), cuUnits);
        const uint32_t puZ = cu.z + geometry.offset;
        xPredictPu(cu, puZ, int(ctu.pelX() + unitPelX(ctu, puZ)), int(ctu.pelY() + unitPelY(ctu, puZ)),
            int(geometry.width), int(geometry.height));
    }

    // The prediction is in the picture: only blocks with a residual change it.
    bool rootCbf = false;
    for (int comp = 0; comp < m_ctx.components; comp++)
        rootCbf = rootCbf || ctu.cbfAtDepth(comp, cu.z, 0);
    if (!rootCbf)
        return;
    // Channel 0 collects the luma blocks and channel 1 the chroma blocks; a single-component
    // format runs only the luma pass. Luma residuals are therefore all written before any chroma
    // block can read them for cross-component prediction.
    for (int channel = 0; channel < (m_ctx.components > 1 ? 2 : 1); channel++) {
        xCollectBlocks(cu, channel == 1);
        for (const BlockRef& block : m_blocks) {
            bool coded = ctu.cbfAtDepth(block.comp, block.z, block.cbfDepth);
            if (coded)
                xResidualBlock(cu, block, 0);
            // A chroma block with no coded residual can still get one from cross-component
            // prediction, which then counts it as coded so the residual is added.
            if (block.comp != 0)
                coded = xCrossComponent(cu, block) || coded;
            if (coded)
                xAddResidual(cu, block);
        }
    }
}

// Gathers the motion of the unit from both lists and drops any list whose reference picture or
// planes are missing. Each component is then predicted either directly into the picture or through
// per-list intermediate buffers that are averaged or weighted.
void TDecCuReconstructor::xPredictPu(const CuContext& cu, uint32_t puZ, int puX, int puY, int puW, int puH)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const TComSlice& slice = *m_ctx.slice;
    const TComPPS& pps = *m_ctx.pps;
    const TComSPS& sps = *m_ctx.sps;

    int refIdx[2] = { -1, -1 };
    MotionVector mv[2];
    const TComPicYuv* ref[2] = {};
    for (int list = 0; list < 2; list++) {
        const int idx = ctu.motion(list).refIdx(puZ);
        const TComPic* picture = idx >= 0 ? slice.refPic(RefPicList(list), idx) : nullptr;
        const TComPicYuv* planes = picture ? picture->referencePlanes() : nullptr;
        if (!planes)
            continue;
        refIdx[list] = idx;
        mv[list] = ctu.motion(list).mv(puZ);
        ref[list] = planes;
    }

    const bool weightedBi = slice.isInterB() && pps.useWPBiPred;
    const bool weightedUni = slice.isInterP() && pps.useWP;
    // In a B slice without weighted bi-prediction, both lists pointing at the same picture order
    // count with equal vectors give the same prediction. List 1 is then dropped and the unit is
    // handled as uni-predicted.
    const bool identical = slice.isInterB() && !pps.useWPBiPred && ref[0] && ref[1]
        && slice.refPOC(REF_PIC_LIST_0, refIdx[0]) == slice.refPOC(REF_PIC_LIST_1, refIdx[1])
        && mv[0] == mv[1];
    bool use[2] = { ref[0] != nullptr, ref[1] != nullptr && !identical };
    const bool both = use[0] && use[1];
    // Intermediate-precision buffers are used when two lists are combined or when weighting
    // applies. A single unweighted list is filtered directly into the picture.
    const bool intermediate = both || weightedBi || weightedUni;

    int clipped[2][2] = {};
    for (int list = 0; list < 2; list++) {
        if (!use[list])
            continue;
        clipped[list][0] = mv[list].hor;
        clipped[list][1] = mv[list].ver;
        clipMotionVector(clipped[list][0], clipped[list][1], cu.x, cu.y, int(ctu.ctuWidth()),
            int(ctu.ctuHeight()), int(m_ctx.picWidth), int(m_ctx.picHeight));
    }

    for (int comp = 0; comp < m_ctx.components; comp++) {
        const int sx = xShiftX(comp);
        const int sy = xShiftY(comp);
        // bitDepths holds luma at index 0 and chroma at index 1.
        const int bitDepth = sps.bitDepths[comp == 0 ? 0 : 1];
        const int x = puX >> sx;
        const int y = puY >> sy;
        const int width = puW >> sx;
        const int height = puH >> sy;
        Pel* dst = xPicture(comp, x, y);
        const int dstStride = xPictureStride(comp);

        // With no usable reference in either list, the block is filled with 1 << (bitDepth - 1),
        // for example 512 for 10-bit samples.
        if (!use[0] && !use[1]) {
            for (int row = 0; row < height; row++)
                std::fill_n(dst + row * dstStride, width, Pel(1 << (bitDepth - 1)));
            continue;
        }
        for (int list = 0; list < 2; list++) {
            if (!use[list])
                continue;
            // The per-list buffers are created 64 x 64 in 4:4:4 layout, so every component of a
            // prediction unit up to 64 x 64 fits at their origin.
            Pel* target = intermediate ? m_listPrediction[list].at(comp, 0, 0) : dst;
            const int targetStride = intermediate ? m_listPrediction[list].stride[comp] : dstStride;
            predictInterBlock(m_filter, ref[list]->origin(comp), ref[list]->stride(comp), x, y, width, height,
                clipped[list][0], clipped[list][1], comp == 0, sx, sy, bitDepth, target, targetStride,
                intermediate);
        }
        if (!intermediate)
            continue;

        auto weightOf = [&](int list) {
            const WeightEntry& entry = slice.weight(RefPicList(list), refIdx[list], comp);
            WeightParams params;
            params.weight = entry.w;
            params.offset = entry.o;
            params.log2Denom = entry.shift;
            return params;
        };
        const Pel* p0 = m_listPrediction[0].at(comp, 0, 0);
        const Pel* p1 = m_listPrediction[1].at(comp, 0, 0);
        const int s0 = m_listPrediction[0].stride[comp];
        const int s1 = m_listPrediction[1].stride[comp];
        // When only one list is active, used selects it: 0 if list 0 is in use, otherwise 1.
        const int used = use[0] ? 0 : 1;
        const DspContext& dsp = dspDefault();
        // P slices weight when useWP is set and B slices when useWPBiPred is set. A uni-predicted
        // unit in a weighted slice uses the weight of its one list.
        if (weightedBi || weightedUni) {
            if (both)
                dsp.mc.weightBi(
                    p0, s0, p1, s1, dst, dstStride, width, height, weightOf(0), weightOf(1), bitDepth);
            else
                dsp.mc.weightUni(m_listPrediction[used].at(comp, 0, 0), m_listPrediction[used].stride[comp],
                    dst, dstStride, width, height, weightOf(used), bitDepth);
        } else if (both) {
            dsp.mc.avgBi(p0, s0, p1, s1, dst, dstStride, width, height, bitDepth);
        } else {
            dsp.mc.avgUni(m_listPrediction[used].at(comp, 0, 0), m_listPrediction[used].stride[comp], dst,
                dstStride, width, height, bitDepth);
        }
    }
}
