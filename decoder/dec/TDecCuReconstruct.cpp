// Reconstruction of a parsed CTU: the coding quadtree walk, the per-depth
// buffers, PCM and bypass samples, and the residual of transform blocks.

#include "dec/TDecCuReconstruct.h"

#include <algorithm>

#include "analysis/PictureAnalysis.h"
#include "common/Dequant.h"
#include "common/InverseTransform.h"
#include "common/TComPic.h"
#include "dec/TDecCu.h"
#include "dec/TDecParseHelpers.h"
#include "dsp/DspContext.h"

// Hands over the extents table only when this decoder's latest parse stamped this CTU.
void TDecCu::reconstructCtu(TComDataCU& ctu)
{
    // Another decoder's parse, or a later one, leaves the extents to be searched.
    const bool parsedHere = ctu.parsedBy() == this && ctu.parseSerial() == m_extents.serial();
    m_reconstructor.setCoeffExtents(parsedHere ? &m_extents : nullptr);
    m_reconstructor.reconstructCtu(ctu);
}

// Allocates zeroed planes, with stride and height 0 for components the format lacks. For example,
// 64 x 64 in 4:2:0 gives 64 x 64 luma and 32 x 32 chroma.
void CuSampleBuffer::create(int width, int height, ChromaFormat format)
{
    for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++) {
        const bool present = comp < validComponentCount(format);
        stride[comp] = present ? width >> componentShiftX(format, comp) : 0;
        this->height[comp] = present ? height >> componentShiftY(format, comp) : 0;
        plane[comp].assign(size_t(stride[comp]) * size_t(this->height[comp]), 0);
    }
}

// Zeros a width by height region from the plane origin, clamped to the plane's rows and stride.
void CuSampleBuffer::clear(int comp, int width, int height)
{
    for (int y = 0; y < height && y < this->height[comp]; y++)
        std::fill_n(at(comp, 0, y), std::min(width, stride[comp]), Pel(0));
}

TDecCuReconstructor::TDecCuReconstructor()
{
    m_intra.initIntraPrediction(MAX_INTRA_SIZE);
    for (auto& buffer : m_listPrediction)
        buffer.create(64, 64, CHROMA_444);
}

void TDecCuReconstructor::xPrepare(const TComSPS& sps)
{
    const ChromaFormat format = ChromaFormat(sps.chromaFormatIdc & 3);
    // The depth count is capped at CodingTables::kMaxDepth + 1.
    const uint32_t depthCount = std::min<uint32_t>(sps.maxTotalCUDepth, CodingTables::kMaxDepth) + 1;
    if (sps.maxCUWidth == m_ctuWidth && sps.maxCUHeight == m_ctuHeight && depthCount == m_depthCount
        && format == m_format)
        return;
    m_ctuWidth = sps.maxCUWidth;
    m_ctuHeight = sps.maxCUHeight;
    m_depthCount = depthCount;
    m_format = format;
    // One residual buffer per depth, sized to the coding unit at that depth. They are rebuilt only
    // when the CTU size, depth count or format changes.
    m_residual.assign(depthCount, CuSampleBuffer());
    for (uint32_t d = 0; d < depthCount; d++)
        m_residual[d].create(int(m_ctuWidth >> d), int(m_ctuHeight >> d), format);
}

// Fills the context for this CTU and walks its quadtree. It returns with nothing written when a
// picture, slice, parameter set, table or the reconstruction planes is missing.
void TDecCuReconstructor::reconstructCtu(TComDataCU& ctu)
{
    if (!ctu.pic() || !ctu.slice() || !ctu.slice()->sps || !ctu.slice()->pps || !ctu.tables()
        || !ctu.pic()->reconstruction())
        return;
    // Resetting the context also clears the previous CTU's neighbour cache.
    m_ctx = CtuContext();
    m_ctx.ctu = &ctu;
    m_ctx.pic = ctu.pic();
    m_ctx.slice = ctu.slice();
    m_ctx.sps = ctu.slice()->sps;
    m_ctx.pps = ctu.slice()->pps;
    m_ctx.format = ctu.chromaFormat();
    m_ctx.components = validComponentCount(m_ctx.format);
    m_ctx.ctuTs = m_ctx.pic->picSym().ctuRsToTs(ctu.ctuAddr());
    m_ctx.picWidth = m_ctx.sps->picWidthInLumaSamples;
    m_ctx.picHeight = m_ctx.sps->picHeightInLumaSamples;
    // Units must be 4 x 4 luma samples or larger, as the transform blocks are.
    if (ctu.tables()->unitSize < 4 || ctu.ctuWidth() != m_ctx.sps->maxCUWidth)
        return;
    xPrepare(*m_ctx.sps);
    if (m_ctx.sps->scalingListEnabledFlag) {
        const TComScalingList& lists
            = m_ctx.pps->scalingListPresentFlag ? m_ctx.pps->scalingList : m_ctx.sps->scalingList;
        // The lists stay those of the slice along a row of it: compare them again only at a
        // slice start, a row or tile start, or another slice or picture.
        const bool continues = m_scalingSource.lists == &lists && m_scalingSource.slice == m_ctx.slice
            && m_scalingSource.pic == m_ctx.pic && ctu.ctuAddr() == m_scalingSource.ctuAddr + 1
            && ctu.ctuAddr() % m_ctx.pic->picSym().frameWidthInCtus() != 0
            && m_ctx.ctuTs == m_scalingSource.ctuTs + 1 && m_ctx.ctuTs != m_ctx.slice->addresses.sliceStart;
        // update runs unless this CTU directly follows the previous one in raster and tile-scan
        // order, within the same row, slice and picture, with the same lists.
        if (!continues)
            m_scaling.update(lists);
        m_scalingSource = ScalingSource { &lists, m_ctx.slice, m_ctx.pic, ctu.ctuAddr(), m_ctx.ctuTs };
    }
    xWalkQuadtree(0, 0);
}

// Splits wherever the parsed depth does, or wherever a unit crosses the picture edge and a deeper
// level exists. Children that start outside the picture are skipped.
void TDecCuReconstructor::xWalkQuadtree(uint32_t z, uint32_t depth)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const uint32_t x = ctu.pelX() + unitPelX(ctu, z);
    const uint32_t y = ctu.pelY() + unitPelY(ctu, z);
    const uint32_t size = ctu.ctuWidth() >> depth;
    const bool crossesEdge = x + size > m_ctx.picWidth || y + size > m_ctx.picHeight;
    const bool canSplit = depth < m_ctx.sps->log2DiffMaxMinCodingBlockSize && depth + 1 < m_depthCount;
    if (canSplit && (crossesEdge || ctu.cuDepth(z) > depth)) {
        const uint32_t quarter = ctu.cuUnitsAtDepth(depth + 1);
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t child = z + i * quarter;
            if (ctu.pelX() + unitPelX(ctu, child) < m_ctx.picWidth
                && ctu.pelY() + unitPelY(ctu, child) < m_ctx.picHeight)
                xWalkQuadtree(child, depth + 1);
        }
        return;
    }
    // A unit that crosses the edge and cannot split further is not reconstructed.
    if (crossesEdge)
        return;
    xReconstructCu(z, depth);
}

void TDecCuReconstructor::xReconstructCu(uint32_t z, uint32_t depth)
{
    TComDataCU& ctu = *m_ctx.ctu;
    CuContext cu;
    cu.z = z;
    cu.depth = depth;
    cu.x = int(ctu.pelX() + unitPelX(ctu, z));
    cu.y = int(ctu.pelY() + unitPelY(ctu, z));
    cu.size = int(ctu.ctuWidth() >> depth);
    cu.intra = ctu.predMode(z) == MODE_INTRA;
    cu.bypass = ctu.transquantBypass(z);
    // Units with any other prediction mode, such as those marked outside, are left untouched.
    if (ctu.predMode(z) != MODE_INTRA && ctu.predMode(z) != MODE_INTER)
        return;

    // Cross-component prediction reads the luma residual of blocks without one.
    if (m_ctx.pps->rangeExtension.crossComponentPredictionEnabledFlag)
        for (int comp = 0; comp < m_ctx.components; comp++)
            m_residual[depth].clear(comp, cu.size >> xShiftX(comp), cu.size >> xShiftY(comp));

    // PCM samples are final, so no bypass copy follows them.
    if (cu.intra && ctu.pcmFlag(z)) {
        xReconstructPcm(cu);
        return;
    }
    if (cu.intra)
        xReconstructIntra(cu);
    else
        xReconstructInter(cu);
    // For transquant-bypass units, the finished samples are copied back into the unit's PCM sample
    // storage.
    if (cu.bypass)
        xStoreBypassSamples(cu);
}

Pel* TDecCuReconstructor::xPicture(int comp, int x, int y)
{
    TComPicYuv& planes = *m_ctx.pic->reconstruction();
    return planes.origin(comp) + ptrdiff_t(y) * planes.stride(comp) + x;
}

int TDecCuReconstructor::xPictureStride(int comp) const { return m_ctx.pic->reconstruction()->stride(comp); }

void TDecCuReconstructor::xReconstructPcm(const CuContext& cu)
{
    TComDataCU& ctu = *m_ctx.ctu;
    for (int comp = 0; comp < m_ctx.components; comp++) {
        const int channel = comp == 0 ? 0 : 1;
        // The shift aligns the PCM depth to the sample depth. For example, 8-bit PCM into 10-bit
        // samples shifts left by 2; a negative shift shifts right.
        const int shift = m_ctx.sps->bitDepths[channel] - int(m_ctx.sps->pcmBitDepths[channel]);
        const int width = cu.size >> xShiftX(comp);
        const int height = cu.size >> xShiftY(comp);
        const Pel* samples = ctu.pcmSample(comp) + componentOffset(ctu, comp, cu.z);
        Pel* dst = xPicture(comp, cu.x >> xShiftX(comp), cu.y >> xShiftY(comp));
        const int stride = xPictureStride(comp);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                // The uint16_t cast makes the stored value non-negative before shifting.
                const int sample = uint16_t(samples[y * width + x]);
                dst[ptrdiff_t(y) * stride + x] = Pel(shift >= 0 ? sample << shift : sample >> -shift);
            }
        }
    }
}

void TDecCuReconstructor::xStoreBypassSamples(const CuContext& cu)
{
    TComDataCU& ctu = *m_ctx.ctu;
    for (int comp = 0; comp < m_ctx.components; comp++) {
        const int width = cu.size >> xShiftX(comp);
        const int height = cu.size >> xShiftY(comp);
        const Pel* picture = xPicture(comp, cu.x >> xShiftX(comp), cu.y >> xShiftY(comp));
        const int stride = xPictureStride(comp);
        Pel* samples = ctu.pcmSample(comp) + componentOffset(ctu, comp, cu.z);
        for (int y = 0; y < height; y++)
            std::copy_n(picture + ptrdiff_t(y) * stride, width, samples + y * width);
    }
}

// ---- residual ---------------------------------------------------------

int TDecCuReconstructor::xQp(const CuContext& cu, int comp) const
{
    const TComDataCU& ctu = *m_ctx.ctu;
    // Luma QP is the unit's QP plus qpBDOffset. Chroma adds the PPS and slice offsets, plus the
    // table entry for an adjustment index from 1 to MAX_CHROMA_QP_OFFSET_ENTRIES - 1; index 0 adds
    // nothing.
    const int qpY = ctu.qp(cu.z);
    if (comp == 0)
        return qpY + m_ctx.sps->qpBDOffset[0];
    int offsets = m_ctx.pps->chromaQpOffset[comp - 1] + m_ctx.slice->sliceChromaQpDelta[comp - 1];
    const int adjustment = ctu.chromaQpAdj(cu.z);
    if (adjustment > 0 && adjustment < MAX_CHROMA_QP_OFFSET_ENTRIES) {
        const ChromaQpOffsetEntry& entry = m_ctx.pps->rangeExtension.chromaQpAdjTable[adjustment];
        offsets += comp == 1 ? entry.cbOffset : entry.crOffset;
    }
    return chromaQpPrime(qpY, offsets, m_ctx.sps->qpBDOffset[1], int(m_ctx.format));
}

const int32_t* TDecCuReconstructor::xScalingFactors(int comp, int log2Size, bool intra) const
{
    // Factors exist only for log2 sizes 2 to 5, that is 4 x 4 to 32 x 32; null is passed
    // otherwise.
    if (!m_ctx.sps->scalingListEnabledFlag || log2Size < 2 || log2Size > 5)
        return nullptr;
    return m_scaling.factors(log2Size, comp, intra);
}

void TDecCuReconstructor::xResidualBlock(const CuContext& cu, const BlockRef& block, int intraMode)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const int comp = block.comp;
    const int channel = comp == 0 ? 0 : 1;
    const SpsRangeExtension& range = m_ctx.sps->rangeExtension;

    TransformBlockParams params;
    params.compIdx = comp;
    params.log2Size = block.log2Size;
    params.qp = xQp(cu, comp);
    params.bitDepth = m_ctx.sps->bitDepths[channel];
    params.extendedPrecision = range.extendedPrecisionProcessingFlag;
    params.intra = cu.intra;
    params.transquantBypass = cu.bypass;
    params.transformSkip = ctu.transformSkip(comp, block.z) != 0;
    params.rotation = range.transformSkipRotationEnabledFlag;
    params.implicitRdpcm = range.rdpcmEnabledFlag[RDPCM_SIGNAL_IMPLICIT];
    params.intraMode = intraMode;
    params.explicitRdpcmMode = cu.intra ? 0 : ctu.rdpcmMode(comp, block.z);
    params.scalingFactors = xScalingFactors(comp, block.log2Size, cu.intra);

    const uint32_t offset = componentOffset(ctu, comp, block.z);
    // Without an extents table, the extent fields keep their TransformBlockParams values.
    if (m_extents)
        m_extents->find(comp, offset, block.log2Size, params.extentWidth, params.extentHeight);

    // The block's position inside the coding unit, in component samples, indexes the per-depth
    // residual buffer.
    const int x = int(unitPelX(ctu, block.z) - unitPelX(ctu, cu.z)) >> xShiftX(comp);
    const int y = int(unitPelY(ctu, block.z) - unitPelY(ctu, cu.z)) >> xShiftY(comp);
    CuSampleBuffer& residual = m_residual[cu.depth];
    m_transform.invTransformBlock(
        ctu.coeff(comp) + offset, residual.at(comp, x, y), residual.stride[comp], params);
}

void TDecCuReconstructor::xAddResidual(const CuContext& cu, const BlockRef& block)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const int comp = block.comp;
    const int x = int(unitPelX(ctu, block.z) - unitPelX(ctu, cu.z)) >> xShiftX(comp);
    const int y = int(unitPelY(ctu, block.z) - unitPelY(ctu, cu.z)) >> xShiftY(comp);
    const int size = 1 << block.log2Size;
    // The upper clipping bound for the sum, for example 1023 for 10-bit samples.
    const int maxValue = (1 << m_ctx.sps->bitDepths[comp == 0 ? 0 : 1]) - 1;
    CuSampleBuffer& residual = m_residual[cu.depth];
    Pel* picture = xPicture(comp, (cu.x >> xShiftX(comp)) + x, (cu.y >> xShiftY(comp)) + y);
    const int stride = xPictureStride(comp);
    // The analysis hook sees the prediction before the residual is added to it.
    if (PictureAnalysis* analysis = m_ctx.pic->analysis())
        analysis->residualBlock(comp, (cu.x >> xShiftX(comp)) + x, (cu.y >> xShiftY(comp)) + y, size, picture,
            stride, residual.at(comp, x, y), residual.stride[comp]);
    dspDefault().itx.addResidual(picture, stride, residual.at(comp, x, y), residual.stride[comp], picture,
        stride, size, size, maxValue);
}

bool TDecCuReconstructor::xCrossComponent(const CuContext& cu, const BlockRef& block)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const int alpha = ctu.ccpAlpha(block.comp, block.z);
    // Applies only in 4:4:4 with a nonzero alpha; otherwise the chroma residual is left unchanged.
    if (alpha == 0 || m_ctx.format != CHROMA_444)
        return false;
    const int x = int(unitPelX(ctu, block.z) - unitPelX(ctu, cu.z));
    const int y = int(unitPelY(ctu, block.z) - unitPelY(ctu, cu.z));
    const int size = 1 << block.log2Size;
    CuSampleBuffer& residual = m_residual[cu.depth];
    // The chroma residual is adjusted from the luma residual at the same position. That residual
    // is already final because luma blocks are all processed first.
    crossComponentPrediction(residual.at(block.comp, x, y), residual.stride[block.comp], residual.at(0, x, y),
        residual.stride[0], size, size, alpha, m_ctx.sps->bitDepths[0], m_ctx.sps->bitDepths[1]);
    return true;
}

// ---- transform blocks of a coding unit ------------------------------------

void TDecCuReconstructor::xCollectBlocks(const CuContext& cu, bool chroma)
{
    m_blocks.clear();
    xCollectTree(cu, cu.z, int(log2Of(uint32_t(cu.size))), 0, 0, chroma);
}

void TDecCuReconstructor::xCollectTree(
    const CuContext& cu, uint32_t z, int log2Size, uint32_t trDepth, uint32_t blkIdx, bool chroma)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const uint32_t units = ctu.cuUnitsAtDepth(cu.depth + trDepth);
    // The tree splits while tuDepth asks for it, the block is larger than 4 x 4, and there are at
    // least 4 units to share.
    if (trDepth < ctu.tuDepth(z) && log2Size > 2 && units >= 4) {
        for (uint32_t i = 0; i < 4; i++)
            xCollectTree(cu, z + i * (units / 4), log2Size - 1, trDepth + 1, i, chroma);
        return;
    }
    if (!chroma) {
        m_blocks.push_back(BlockRef { 0, z, trDepth, log2Size });
        return;
    }
    if (m_ctx.format == CHROMA_444) {
        for (int comp = 1; comp < 3; comp++)
            m_blocks.push_back(BlockRef { comp, z, trDepth, log2Size });
        return;
    }
    // Above 4 x 4 luma, chroma is collected here at half the luma size.
    if (log2Size > 2) {
        xCollectChroma(cu, z, log2Size, trDepth, trDepth + 1);
        return;
    }
    // 4x4 luma blocks: the chroma block of their parent goes with the last.
    if (blkIdx == 3 && trDepth > 0)
        xCollectChroma(cu, z - 3 * units, 3, trDepth - 1, trDepth + 1);
}

// In 4:2:2 each chroma component has two square blocks, the second units / 2 later in z-scan,
// below the first, with cbf read at halfCbfDepth. In 4:2:0 there is one block with cbf at trDepth.
void TDecCuReconstructor::xCollectChroma(
    const CuContext& cu, uint32_t z, int log2SizeLuma, uint32_t trDepth, uint32_t halfCbfDepth)
{
    const int log2SizeC = log2SizeLuma - 1;
    const uint32_t units = m_ctx.ctu->cuUnitsAtDepth(cu.depth + trDepth);
    for (int comp = 1; comp < 3; comp++) {
        if (m_ctx.format == CHROMA_422) {
            for (uint32_t half = 0; half < 2; half++)
                m_blocks.push_back(BlockRef { comp, z + half * (units / 2), halfCbfDepth, log2SizeC });
        } else {
            m_blocks.push_back(BlockRef { comp, z, trDepth, log2SizeC });
        }
    }
}
