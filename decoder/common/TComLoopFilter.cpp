#include "common/TComLoopFilter.h"

#include <algorithm>

#include "common/DeblockingKernels.h"
#include "common/TComLoopFilterBoundaries.h"
#include "common/TComLoopFilterCuWalk.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dsp/DspContext.h"
#include "threading/ThreadPool.h"

namespace {
constexpr int kEdgeGrid = 8; // edges are filtered on this grid, in samples of each plane
constexpr int kLumaSegment = 4; // lines of one luma decision
constexpr uint8_t kPredictionEdge = 1;
constexpr uint8_t kTransformEdge = 2;

// Luma position of unit z of a CTU.
void unitPosition(const TComPic& pic, const TComDataCU& ctu, uint32_t z, int& x, int& y)
{
    const CodingTables& tables = pic.codingTables();
    const uint32_t raster = tables.zscanToRaster[z];
    x = int(ctu.pelX() + tables.rasterToPelX[raster]);
    y = int(ctu.pelY() + tables.rasterToPelY[raster]);
}

// The P-side neighbour of the edge at the left (vertical) or top side of (x, y).
LoopFilterUnit pSide(const TComPic& pic, TComLoopFilter::EdgeDir dir, int x, int y)
{
    return dir == TComLoopFilter::EDGE_VER ? locateLumaSample(pic, x - 1, y)
                                           : locateLumaSample(pic, x, y - 1);
}

// The P-side neighbour of the edge of unit z of a CTU: inside the CTU straight from the
// unit tables, else through the picture.
LoopFilterUnit pSideOfUnit(const TComPic& pic, const TComDataCU& ctu, uint32_t z, TComLoopFilter::EdgeDir dir)
{
    const CodingTables& tables = pic.codingTables();
    const uint32_t raster = tables.zscanToRaster[z];
    const bool inside
        = dir == TComLoopFilter::EDGE_VER ? raster % tables.unitsPerRow != 0 : raster >= tables.unitsPerRow;
    if (inside)
        return LoopFilterUnit {
            &ctu,
            tables.rasterToZscan[dir == TComLoopFilter::EDGE_VER ? raster - 1 : raster - tables.unitsPerRow]
        };
    int x = 0, y = 0;
    unitPosition(pic, ctu, z, x, y);
    return pSide(pic, dir, x, y);
}

// Offset of the internal prediction unit edge across the given direction, or 0.
int predictionEdgeOffset(int partMode, TComLoopFilter::EdgeDir dir, int size)
{
    if (dir == TComLoopFilter::EDGE_VER) {
        switch (partMode) {
        case PART_Nx2N:
        case PART_NxN:
            return size / 2;
        case PART_nLx2N:
            return size / 4;
        case PART_nRx2N:
            return size * 3 / 4;
        default:
            return 0;
        }
    }
    switch (partMode) {
    case PART_2NxN:
    case PART_NxN:
        return size / 2;
    case PART_2NxnU:
        return size / 4;
    case PART_2NxnD:
        return size * 3 / 4;
    default:
        return 0;
    }
}

// Reference pictures of the two sides of an edge, numbered by first appearance so that
// only the pictures matter, not the lists or indices that reach them.
class RefPictureIds {
public:
    int idOf(const TComPic* pic)
    {
        for (int i = 0; i < m_count; i++)
            if (m_pics[i] == pic)
                return i;
        m_pics[m_count] = pic;
        return m_count++;
    }

private:
    const TComPic* m_pics[2 * kNumRefLists] = {};
    int m_count = 0;
};

BoundarySide boundarySide(const TComDataCU& ctu, uint32_t z, RefPictureIds& ids)
{
    BoundarySide side;
    side.intra = ctu.predMode(z) == MODE_INTRA;
    const uint32_t trDepth = std::min<uint32_t>(ctu.tuDepth(z), 7);
    side.codedLuma = ctu.cbfAtDepth(COMPONENT_Y, z, trDepth);
    if (side.intra)
        return side;
    for (int list = 0; list < kNumRefLists; list++) {
        const int refIdx = ctu.motion(list).refIdx(z);
        if (refIdx < 0)
            continue;
        side.refPic[list] = ids.idOf(ctu.slice()->refPic(RefPicList(list), refIdx));
        side.mvX[list] = ctu.motion(list).mv(z).hor;
        side.mvY[list] = ctu.motion(list).mv(z).ver;
    }
    return side;
}

// Samples of a coding unit that the loop filters must leave untouched.
bool protectedUnit(const TComPic& pic, const TComDataCU& ctu, uint32_t z)
{
    return (ctu.pcmFlag(z) && pic.sps().pcmFilterDisableFlag) || ctu.transquantBypass(z);
}
} // namespace

void TComLoopFilter::prepare(const TComPic& pic, int threads)
{
    const TComPicSym& sym = pic.picSym();
    if (m_scratch.size() < size_t(threads))
        m_scratch.resize(size_t(threads));
    for (Scratch& s : m_scratch) {
        for (int dir = 0; dir < 2; dir++) {
            if (s.edge[dir].size() != sym.unitsPerCtu()) {
                s.edge[dir].assign(sym.unitsPerCtu(), 0);
                s.bs[dir].assign(sym.unitsPerCtu(), 0);
                s.pSide[dir].assign(sym.unitsPerCtu(), LoopFilterUnit());
            }
        }
    }
}

void TComLoopFilter::deblockRow(TComPic& pic, uint32_t row, EdgeDir dir, int member)
{
    const TComPicSym& sym = pic.picSym();
    const uint32_t width = sym.frameWidthInCtus();
    for (uint32_t addr = row * width; addr < (row + 1) * width && addr < sym.ctuCount(); addr++)
        deblockCtu(pic, addr, dir, m_scratch[size_t(member)]);
}

TComPicYuv& TComLoopFilter::planesOf(TComPic& pic) const
{
    return m_target ? *m_target : *pic.reconstruction();
}

void TComLoopFilter::deblockPicture(TComPic& pic, ThreadPool* pool)
{
    if (!pic.reconstruction())
        return;
    const TComPicSym& sym = pic.picSym();
    prepare(pic, pool ? pool->size() : 1);
    if (!pool) {
        for (int dir = 0; dir < 2; dir++)
            for (uint32_t addr = 0; addr < sym.ctuCount(); addr++)
                deblockCtu(pic, addr, EdgeDir(dir), m_scratch[0]);
        return;
    }
    for (int dir = 0; dir < 2; dir++)
        pool->parallelFor(sym.frameHeightInCtus(),
            [&](uint32_t row, int member) { deblockRow(pic, row, EdgeDir(dir), member); });
}

void TComLoopFilter::deblockCtu(TComPic& pic, uint32_t ctuAddr, EdgeDir dir, Scratch& s) const
{
    std::fill(s.edge[dir].begin(), s.edge[dir].end(), 0);
    std::fill(s.bs[dir].begin(), s.bs[dir].end(), 0);
    const TComDataCU* ctu = pic.getCtu(ctuAddr);
    if (!ctu || !ctu->slice())
        return;
    forEachLoopFilterCu(pic, ctuAddr, [&](const LoopFilterCu& cu) {
        if (!cu.ctu->slice()->deblocking.disabled)
            markEdges(pic, cu, dir, s);
    });
    computeStrengths(pic, *ctu, dir, s);
    filterLuma(pic, *ctu, dir, s);
    filterChroma(pic, *ctu, dir, s);
}

bool TComLoopFilter::outerEdgePermitted(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir) const
{
    const LoopFilterUnit neighbour = pSide(pic, dir, cu.x, cu.y);
    if (!neighbour)
        return false;
    if (neighbour.ctu == cu.ctu)
        return true;
    return mayFilterAcross(pic, *cu.ctu, *neighbour.ctu, m_filterAcrossTiles, false);
}

void TComLoopFilter::markEdges(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir, Scratch& s) const
{
    const CodingTables& tables = pic.codingTables();
    const int unitSize = int(pic.picSym().minUnitWidth());
    if (unitSize <= 0)
        return;
    const int unitsPerSide = cu.size / unitSize;
    const bool outer = outerEdgePermitted(pic, cu, dir);
    const int puEdge = predictionEdgeOffset(cu.ctu->partSize(cu.firstUnit), dir, cu.size);
    const uint32_t firstRaster = tables.zscanToRaster[cu.firstUnit];
    const int firstCol = int(firstRaster % tables.unitsPerRow);
    const int firstRow = int(firstRaster / tables.unitsPerRow);
    const int origin = dir == EDGE_VER ? cu.x : cu.y;

    for (int across = 0; across < unitsPerSide; across++) {
        const int offset = across * unitSize;
        if ((origin + offset) % kEdgeGrid != 0)
            continue;
        for (int along = 0; along < unitsPerSide; along++) {
            const int col = firstCol + (dir == EDGE_VER ? across : along);
            const int row = firstRow + (dir == EDGE_VER ? along : across);
            const uint32_t z = tables.rasterToZscan[uint32_t(row) * tables.unitsPerRow + uint32_t(col)];
            uint8_t mark = 0;
            if (offset == 0) {
                mark = outer ? kTransformEdge : 0;
            } else {
                const int transformSize = std::max(cu.size >> std::min<int>(cu.ctu->tuDepth(z), 6), 1);
                if (offset % transformSize == 0)
                    mark = kTransformEdge;
                else if (offset == puEdge)
                    mark = kPredictionEdge;
            }
            s.edge[dir][z] = mark;
        }
    }
}

void TComLoopFilter::computeStrengths(
    const TComPic& pic, const TComDataCU& ctu, EdgeDir dir, Scratch& s) const
{
    const uint32_t units = uint32_t(s.edge[dir].size());
    for (uint32_t z = 0; z < units; z++) {
        if (!s.edge[dir][z])
            continue;
        const LoopFilterUnit p = pSideOfUnit(pic, ctu, z, dir);
        if (!p)
            continue;
        s.pSide[dir][z] = p;
        if (p.ctu->predMode(p.unit) == MODE_INTRA || ctu.predMode(z) == MODE_INTRA) {
            s.bs[dir][z] = 2;
            continue;
        }
        RefPictureIds ids;
        const BoundarySide sideP = boundarySide(*p.ctu, p.unit, ids);
        const BoundarySide sideQ = boundarySide(ctu, z, ids);
        s.bs[dir][z] = uint8_t(deblockBoundaryStrength(sideP, sideQ, s.edge[dir][z] == kTransformEdge));
    }
}

void TComLoopFilter::filterLuma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir, const Scratch& s) const
{
    TComPicYuv& planes = planesOf(pic);
    Pel* origin = planes.origin(COMPONENT_Y);
    const int stride = planes.stride(COMPONENT_Y);
    const int unitSize = int(pic.picSym().minUnitWidth());
    const int alongLimit = dir == EDGE_VER ? planes.height(COMPONENT_Y) : planes.width(COMPONENT_Y);
    const DeblockingParams& deblocking = ctu.slice()->deblocking;
    const uint32_t units = uint32_t(s.bs[dir].size());
    for (uint32_t z = 0; z < units; z++) {
        if (!s.bs[dir][z])
            continue;
        int x = 0, y = 0;
        unitPosition(pic, ctu, z, x, y);
        // A strength was only given where the P side exists.
        const LoopFilterUnit p = s.pSide[dir][z];
        LumaSegmentParams params;
        params.bS = s.bs[dir][z];
        params.qpP = p.ctu->qp(p.unit);
        params.qpQ = ctu.qp(z);
        params.betaOffsetDiv2 = deblocking.betaOffsetDiv2;
        params.tcOffsetDiv2 = deblocking.tcOffsetDiv2;
        params.bitDepth = pic.sps().bitDepths[CHANNEL_TYPE_LUMA];
        params.protectP = protectedUnit(pic, *p.ctu, p.unit);
        params.protectQ = protectedUnit(pic, ctu, z);
        const int alongStart = dir == EDGE_VER ? y : x;
        for (int k = 0; k < unitSize && alongStart + k + kLumaSegment <= alongLimit; k += kLumaSegment) {
            const EdgeGeometry edge = dir == EDGE_VER ? verticalEdge(origin, stride, x, y + k)
                                                      : horizontalEdge(origin, stride, x + k, y);
            dspDefault().deblock.luma(edge, params);
        }
    }
}

void TComLoopFilter::filterChroma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir, const Scratch& s) const
{
    TComPicYuv& planes = planesOf(pic);
    if (planes.validComponents() < 3)
        return;
    const TComSPS& sps = pic.sps();
    const int unitSize = int(pic.picSym().minUnitWidth());
    const uint32_t units = uint32_t(s.bs[dir].size());
    for (int comp = COMPONENT_Cb; comp <= COMPONENT_Cr; comp++) {
        Pel* origin = planes.origin(comp);
        const int stride = planes.stride(comp);
        const int sx = planes.shiftX(comp);
        const int sy = planes.shiftY(comp);
        const int shiftAcross = dir == EDGE_VER ? sx : sy;
        const int shiftAlong = dir == EDGE_VER ? sy : sx;
        const int lines = std::max(unitSize >> shiftAlong, 1);
        for (uint32_t z = 0; z < units; z++) {
            if (s.bs[dir][z] != 2)
                continue;
            int x = 0, y = 0;
            unitPosition(pic, ctu, z, x, y);
            if (((dir == EDGE_VER ? x : y) >> shiftAcross) % kEdgeGrid != 0)
                continue;
            const LoopFilterUnit p = s.pSide[dir][z];
            ChromaSegmentParams params;
            params.bS = 2;
            params.qpP = p.ctu->qp(p.unit);
            params.qpQ = ctu.qp(z);
            params.cQpPicOffset = pic.pps().chromaQpOffset[comp - COMPONENT_Cb];
            params.chromaArrayType = sps.chromaFormatIdc;
            params.tcOffsetDiv2 = ctu.slice()->deblocking.tcOffsetDiv2;
            params.bitDepth = sps.bitDepths[CHANNEL_TYPE_CHROMA];
            params.protectP = protectedUnit(pic, *p.ctu, p.unit);
            params.protectQ = protectedUnit(pic, ctu, z);
            const int xc = x >> sx;
            const int yc = y >> sy;
            const EdgeGeometry edge = dir == EDGE_VER ? verticalEdge(origin, stride, xc, yc)
                                                      : horizontalEdge(origin, stride, xc, yc);
            dspDefault().deblock.chroma(edge, lines, params);
        }
    }
}
