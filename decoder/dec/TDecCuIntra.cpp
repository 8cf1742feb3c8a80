// Intra reconstruction of a coding unit: transform-tree walk per channel,
// reference availability, prediction, residual and the clipped sum.

#include "dec/TDecCuReconstruct.h"

#include <algorithm>

#include "common/IntraTables.h"
#include "common/TComPic.h"
#include "dec/TDecParseHelpers.h"

// Each block is predicted and then has its residual added before the next block in the list, so
// later blocks read earlier reconstructed samples as references.
void TDecCuReconstructor::xReconstructIntra(const CuContext& cu)
{
    // Luma first: chroma prediction never reads luma, and cross-component
    // prediction needs the luma residual of the whole unit.
    for (int channel = 0; channel < (m_ctx.components > 1 ? 2 : 1); channel++) {
        xCollectBlocks(cu, channel == 1);
        for (const BlockRef& block : m_blocks)
            xIntraBlock(cu, block);
    }
}

// Returns the mode of component comp at unit z. For chroma in DM mode it takes the luma mode: at
// the same unit in 4:4:4, otherwise at the coding unit's first unit. In 4:2:2 the result goes
// through g_chroma422ModeMap; values outside 0 to NUM_INTRA_MODES - 1 are returned unchanged.
int TDecCuReconstructor::xIntraMode(const CuContext& cu, int comp, uint32_t z) const
{
    const TComDataCU& ctu = *m_ctx.ctu;
    if (comp == 0)
        return ctu.intraDir(0, z);
    int mode = ctu.intraDir(1, z);
    if (mode == INTRA_DM_CHROMA)
        mode = ctu.intraDir(0, m_ctx.format == CHROMA_444 ? z : cu.z);
    if (m_ctx.format == CHROMA_422 && mode >= 0 && mode < NUM_INTRA_MODES)
        mode = g_chroma422ModeMap[mode];
    return mode;
}

// Returns the CTU at offset (dx, dy), each in -1 to 1, from the current CTU and caches the answer,
// including null, in a 3 x 3 table. Bit (dy + 1) * 3 + dx + 1 marks an entry as looked up; for
// example (-1, -1) is bit 0 and (1, 0) is bit 5.
const TComDataCU* TDecCuReconstructor::xNeighbourCtu(int dx, int dy)
{
    const int index = (dy + 1) * 3 + dx + 1;
    if (m_ctx.neighboursKnown & (1u << index))
        return m_ctx.neighbours[index];
    m_ctx.neighboursKnown |= 1u << index;
    const TComDataCU& ctu = *m_ctx.ctu;
    const TComPicSym& sym = m_ctx.pic->picSym();
    // Offsets are applied to the raster column and row of the current CTU; positions outside the
    // picture's CTU grid give null.
    const int col = int(ctu.ctuAddr() % sym.frameWidthInCtus()) + dx;
    const int row = int(ctu.ctuAddr() / sym.frameWidthInCtus()) + dy;
    if (col < 0 || row < 0 || col >= int(sym.frameWidthInCtus()) || row >= int(sym.frameHeightInCtus()))
        return nullptr;
    const uint32_t addr = uint32_t(row) * sym.frameWidthInCtus() + uint32_t(col);
    const TComDataCU* holder = m_ctx.pic->getCtu(addr);
    // Earlier in decoding order, in the same slice and tile.
    if (!holder || !holder->slice() || sym.ctuRsToTs(addr) >= m_ctx.ctuTs
        || holder->sliceStartCtuTs() != ctu.sliceStartCtuTs()
        || sym.tileIdx(addr) != sym.tileIdx(ctu.ctuAddr()))
        holder = nullptr;
    m_ctx.neighbours[index] = holder;
    return holder;
}

// Tells whether the minimum unit covering luma sample (lumaX, lumaY) may be referenced. It must
// lie inside the picture and be decoded earlier, either at a lower z index in this CTU or in an
// available neighbour CTU. When constrained intra prediction is on, it must also be intra.
bool TDecCuReconstructor::xUnitAvailable(int lumaX, int lumaY, uint32_t currentZ)
{
    if (lumaX < 0 || lumaY < 0 || uint32_t(lumaX) >= m_ctx.picWidth || uint32_t(lumaY) >= m_ctx.picHeight)
        return false;
    const TComDataCU& ctu = *m_ctx.ctu;
    const CodingTables& tables = *ctu.tables();
    // Position relative to the CTU: the neighbour is at most one CTU away.
    const int relX = lumaX - int(ctu.pelX());
    const int relY = lumaY - int(ctu.pelY());
    const int ctuW = int(ctu.ctuWidth());
    const int ctuH = int(ctu.ctuHeight());
    // With 64-wide CTUs, relX = -1 gives dx = -1, and relX - dx * ctuW = 63 is the column inside
    // the left neighbour.
    const int dx = relX < 0 ? -1 : relX >= ctuW ? 1 : 0;
    const int dy = relY < 0 ? -1 : relY >= ctuH ? 1 : 0;
    // Units are a power of two wide.
    const int log2Unit = __builtin_ctz(tables.unitSize);
    const uint32_t raster = (uint32_t(relY - dy * ctuH) >> log2Unit) * tables.unitsPerRow
        + (uint32_t(relX - dx * ctuW) >> log2Unit);
    // The z index serves two purposes: it is compared with currentZ for ordering inside the
    // current CTU, and it indexes predMode in whichever CTU holds the unit.
    const uint32_t z = tables.rasterToZscan[raster];
    const TComDataCU* holder = &ctu;
    if (dx == 0 && dy == 0) {
        if (z >= currentZ)
            return false;
    } else {
        holder = xNeighbourCtu(dx, dy);
        if (!holder)
            return false;
    }
    return !m_ctx.pps->constrainedIntraPred || holder->predMode(z) == MODE_INTRA;
}

// Fills out[0] to out[count - 1] with the availability of units along a column (vertical) or a
// row. The scan starts at (lumaX, lumaY) and steps step luma samples each time. Positions are
// handled in runs, one per CTU, so the neighbour lookup happens once per run.
void TDecCuReconstructor::xUnitsAvailable(
    int lumaX, int lumaY, bool vertical, int step, int count, uint32_t currentZ, bool* out)
{
    const TComDataCU& ctu = *m_ctx.ctu;
    const CodingTables& tables = *ctu.tables();
    // 'across' is the fixed coordinate, 'along' the one that steps.
    const int across = vertical ? lumaX : lumaY;
    const int acrossLimit = int(vertical ? m_ctx.picWidth : m_ctx.picHeight);
    const int alongLimit = int(vertical ? m_ctx.picHeight : m_ctx.picWidth);
    const int along0 = vertical ? lumaY : lumaX;
    int i = 0;
    // A fixed coordinate outside the picture skips the scan, and the closing loop marks every
    // entry unavailable.
    if (across >= 0 && across < acrossLimit) {
        const int ctuAcross = int(vertical ? ctu.ctuWidth() : ctu.ctuHeight());
        const int ctuAlong = int(vertical ? ctu.ctuHeight() : ctu.ctuWidth());
        const int relAcross = across - int(vertical ? ctu.pelX() : ctu.pelY());
        const int dAcross = relAcross < 0 ? -1 : relAcross >= ctuAcross ? 1 : 0;
        const int log2Unit = __builtin_ctz(tables.unitSize);
        const uint32_t unitAcross = uint32_t(relAcross - dAcross * ctuAcross) >> log2Unit;
        const uint32_t perRow = tables.unitsPerRow;
        const int pelAlong = int(vertical ? ctu.pelY() : ctu.pelX());
        const bool constrained = m_ctx.pps->constrainedIntraPred;
        while (i < count) {
            const int along = along0 + i * step;
            // Positions before the picture start are unavailable, but the scan goes on because
            // later positions may lie inside.
            if (along < 0) {
                out[i++] = false;
                continue;
            }
            // Positions past the picture end stop the scan; the closing loop marks the rest
            // unavailable.
            if (along >= alongLimit)
                break;
            // One run per CTU the positions pass through.
            const int relAlong = along - pelAlong;
            const int dAlong = relAlong < 0 ? -1 : relAlong >= ctuAlong ? 1 : 0;
            // runEnd is the first position past the CTU holding along, capped at the picture edge.
            // For example, pelAlong 64, ctuAlong 64 and along 130 give dAlong 1 and runEnd 192.
            const int runEnd = std::min(alongLimit, pelAlong + (dAlong + 1) * ctuAlong);
            const bool current = dAcross == 0 && dAlong == 0;
            const TComDataCU* holder
                = current ? &ctu : vertical ? xNeighbourCtu(dAcross, dAlong) : xNeighbourCtu(dAlong, dAcross);
            const int base = pelAlong + dAlong * ctuAlong;
            for (; i < count && along0 + i * step < runEnd; i++) {
                if (!holder) {
                    out[i] = false;
                    continue;
                }
                const uint32_t unitAlong = uint32_t(along0 + i * step - base) >> log2Unit;
                const uint32_t z = tables.rasterToZscan[vertical ? unitAlong * perRow + unitAcross
                                                                 : unitAcross * perRow + unitAlong];
                // Units of the current CTU must also come before currentZ in z-scan order.
                out[i] = (!current || z < currentZ) && (!constrained || holder->predMode(z) == MODE_INTRA);
            }
        }
    }
    for (; i < count; i++)
        out[i] = false;
}

// Predicts one intra transform block in place in the picture from its reconstructed neighbours. It
// then decodes and adds the block's residual, including any cross-component residual for chroma.
void TDecCuReconstructor::xIntraBlock(const CuContext& cu, const BlockRef& block)
{
    TComDataCU& ctu = *m_ctx.ctu;
    const int comp = block.comp;
    const int sx = xShiftX(comp);
    const int sy = xShiftY(comp);
    const int size = 1 << block.log2Size;
    const int lumaX = int(ctu.pelX() + unitPelX(ctu, block.z));
    const int lumaY = int(ctu.pelY() + unitPelY(ctu, block.z));
    const int bx = lumaX >> sx;
    const int by = lumaY >> sy;
    const int mode = xIntraMode(cu, comp, block.z);
    const int channel = comp == 0 ? 0 : 1;
    const int bitDepth = m_ctx.sps->bitDepths[channel];

    // Availability per group of g component samples along each edge.
    const int unit = int(ctu.tables()->unitSize);
    // Each availability flag covers one minimum unit measured in component samples. For example,
    // 4-sample luma units give 2 chroma samples in 4:2:0; the value is at least 1.
    const int group = std::max(1, std::min(unit >> sx, unit >> sy));
    // Each edge spans 2 * size samples, the block side plus the below-left or above-right part,
    // rounded up to whole groups. Size 8 with group 2 gives 8 groups.
    const int groups = (2 * size + group - 1) / group;
    bool left[2 * MAX_INTRA_SIZE];
    bool above[2 * MAX_INTRA_SIZE];
    // Component positions scaled to luma (multiplied: the left and top
    // neighbours of the picture edge are negative).
    const int scaleX = 1 << sx;
    const int scaleY = 1 << sy;
    // count is capped at the length of the left and above arrays.
    const int count = std::min(groups, 2 * MAX_INTRA_SIZE);
    // The left column starts one component sample left of the block and steps down. The above row
    // starts one sample above it and steps right.
    xUnitsAvailable((bx - 1) * scaleX, by * scaleY, true, group * scaleY, count, block.z, left);
    xUnitsAvailable(bx * scaleX, (by - 1) * scaleY, false, group * scaleX, count, block.z, above);
    RefSampleAvailability availability;
    availability.unitSize = group;
    availability.left = left;
    availability.above = above;
    availability.corner = xUnitAvailable((bx - 1) * scaleX, (by - 1) * scaleY, block.z);

    const SpsRangeExtension& range = m_ctx.sps->rangeExtension;
    IntraPredParams params;
    params.compIdx = comp;
    params.mode = mode;
    params.bitDepth = bitDepth;
    params.bitDepthLuma = m_ctx.sps->bitDepths[0];
    params.chromaFormatIdc = int(m_ctx.format);
    params.intraSmoothingDisabled = range.intraSmoothingDisabledFlag;
    params.strongIntraSmoothing = m_ctx.sps->useStrongIntraSmoothing;
    params.implicitRdpcm = range.rdpcmEnabledFlag[RDPCM_SIGNAL_IMPLICIT];
    params.transquantBypass = cu.bypass;

    Pel* picture = xPicture(comp, bx, by);
    const int pictureStride = xPictureStride(comp);
    // The reference samples are taken before the prediction overwrites the block.
    m_intra.predIntraBlock(picture, pictureStride, availability, size, params, picture, pictureStride);

    // The residual is decoded only after the prediction is in the picture, and it receives the
    // block's intra mode.
    bool coded = ctu.cbfAtDepth(comp, block.z, block.cbfDepth);
    if (coded)
        xResidualBlock(cu, block, mode);
    if (comp != 0)
        coded = xCrossComponent(cu, block) || coded;
    if (coded)
        xAddResidual(cu, block);
}
