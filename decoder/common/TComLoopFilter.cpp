/*
 * Deblocks a reconstructed picture one edge direction at a time, with the direction loop
 * outermost. For each CTU, deblockCtu clears the scratch, and markEdges walks the CTU's coding
 * units, recording for each unit on the 8-sample grid an edge mark, a boundary strength and the
 * P-side unit. filterLuma and filterChroma then filter only the listed units. Strength comes from
 * intra sides, from coded luma on transform edges, and from the reference pictures and motion
 * vectors of the two sides. With a pool, each CTU row is one task using the pool member's own
 * Scratch, which prepare sizes first.
 */
#include "common/TComLoopFilter.h"

#include <algorithm>
#include <cstdlib>

#include "common/DeblockingKernels.h"
#include "common/TComLoopFilterBoundaries.h"
#include "common/TComLoopFilterCuWalk.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dsp/DspContext.h"
#include "threading/ThreadPool.h"

namespace {
// For example, with 4-sample units, a CU at x = 12 has no filtered left edge because 12 % 8 != 0.
constexpr int kEdgeGrid = 8; // edges are filtered on this grid, in samples of each plane
constexpr int kLumaSegment = 4; // lines of one luma decision
constexpr uint8_t kPredictionEdge = 1;
// Only transform edges let coded luma give strength 1.
constexpr uint8_t kTransformEdge = 2;

// The P-side neighbour of the edge at the left (vertical) or top side of (x, y).
LoopFilterUnit pSide(const TComPic& pic, TComLoopFilter::EdgeDir dir, int x, int y)
{
    return dir == TComLoopFilter::EDGE_VER ? locateLumaSample(pic, x - 1, y)
                                           : locateLumaSample(pic, x, y - 1);
}

// Offset of the internal prediction unit edge across the given direction, or 0.
int predictionEdgeOffset(int partMode, TComLoopFilter::EdgeDir dir, int size)
{
    // Returns the PU edge offset in samples. For example, size 32 with nRx2N gives 24; modes with
    // no inner edge in this direction give 0.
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
        // A linear search keeps ids in first-appearance order. Each side adds at most kNumRefLists
        // pictures, which fits the array of 2 * kNumRefLists.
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
    // The depth is capped at 7 so the cbf bit index stays inside a byte.
    const uint32_t trDepth = std::min<uint32_t>(ctu.tuDepth(z), 7);
    side.codedLuma = ctu.cbfAtDepth(COMPONENT_Y, z, trDepth);
    // An intra side needs no motion data.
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
bool protectedUnit(bool pcmUnfiltered, const TComDataCU& ctu, uint32_t z)
{
    // PCM units are protected only when the SPS disables filtering of PCM samples. Bypass units
    // are always protected.
    return (pcmUnfiltered && ctu.pcmFlag(z)) || ctu.transquantBypass(z);
}

inline bool vectorsApart(const MotionVector& a, const MotionVector& b)
{
    // Either component differing by 4 or more counts as apart. For example, hor -3 against 1
    // differs by 4.
    return std::abs(a.hor - b.hor) >= 4 || std::abs(a.ver - b.ver) >= 4;
}

// Strength of an edge between two inter sides where coded luma does not decide.
__attribute__((noinline)) int motionStrength(
    const TComDataCU& ctuP, uint32_t p, const TComDataCU& ctuQ, uint32_t q, bool transformEdge)
{
    // Reference indices are comparable only within one slice. Across slices, the code goes
    // straight to the picture-based path below.
    if (ctuP.slice() == ctuQ.slice()) {
        const int refP[2] = { ctuP.motion(0).refIdx(p), ctuP.motion(1).refIdx(p) };
        const int refQ[2] = { ctuQ.motion(0).refIdx(q), ctuQ.motion(1).refIdx(q) };
        if ((refP[0] < 0) != (refP[1] < 0) && (refQ[0] < 0) != (refQ[1] < 0)) {
            // One vector each, through the same lists: the pictures, then the vectors decide.
            const int lp = refP[0] >= 0 ? 0 : 1;
            const int lq = refQ[0] >= 0 ? 0 : 1;
            const TComSlice& slice = *ctuP.slice();
            // A different list or index can still name the same picture, so pictures are compared
            // only when list or index differ.
            if ((lp != lq || refP[lp] != refQ[lq])
                && slice.refPic(RefPicList(lp), refP[lp]) != slice.refPic(RefPicList(lq), refQ[lq]))
                return 1;
            return vectorsApart(ctuP.motion(lp).mv(p), ctuQ.motion(lq).mv(q)) ? 1 : 0;
        }
        bool same = true;
        for (int list = 0; list < kNumRefLists && same; list++) {
            const TComMvStore& motionP = ctuP.motion(list);
            const TComMvStore& motionQ = ctuQ.motion(list);
            const int refIdx = motionP.refIdx(p);
            same = refIdx == motionQ.refIdx(q)
                && (refIdx < 0
                    || (motionP.mv(p).hor == motionQ.mv(q).hor && motionP.mv(p).ver == motionQ.mv(q).ver));
        }
        // The same indices and vectors in both lists give strength 0.
        if (same)
            return 0;
    }
    // One shared ids object gives the same picture the same id on both sides.
    RefPictureIds ids;
    const BoundarySide sideP = boundarySide(ctuP, p, ids);
    const BoundarySide sideQ = boundarySide(ctuQ, q, ids);
    return deblockBoundaryStrength(sideP, sideQ, transformEdge);
}

// The arrays of a CTU that boundary strengths read, held in locals: the byte
// stores of the marking could alias the CTU object's pointers otherwise.
struct StrengthArrays {
    const TComDataCU* ctu;
    const TComSlice* slice;
    const int8_t* predMode;
    const uint8_t* cbfY;
    const uint8_t* tuDepth;
    const int8_t* refIdx0;
    const int8_t* refIdx1;
    const MotionVector* mv0;
    const MotionVector* mv1;

    explicit StrengthArrays(const TComDataCU& c)
        : ctu(&c)
        , slice(c.slice())
        , predMode(c.predMode())
        , cbfY(c.cbf(COMPONENT_Y))
        , tuDepth(c.tuDepth())
        , refIdx0(c.motion(0).refIdx())
        , refIdx1(c.motion(1).refIdx())
        , mv0(c.motion(0).mv())
        , mv1(c.motion(1).mv())
    {
    }
    bool intra(uint32_t z) const { return predMode[z] == MODE_INTRA; }
    // Returns the luma cbf bit at the unit's transform depth, capped at 7.
    bool codedLuma(uint32_t z) const { return (cbfY[z] >> std::min<uint32_t>(tuDepth[z], 7)) & 1; }
};

// motionStrength with the usual cases inline: the same reference indices of
// one slice on both sides.
inline __attribute__((always_inline)) int motionStrengthOf(
    const StrengthArrays& sideP, uint32_t p, const StrengthArrays& sideQ, uint32_t q, bool transformEdge)
{
    const int refP0 = sideP.refIdx0[p], refP1 = sideP.refIdx1[p];
    // The fast paths need one slice and identical reference indices in both lists. vectorsApart's
    // bool becomes 0 or 1.
    if (sideP.slice == sideQ.slice && refP0 == sideQ.refIdx0[q] && refP1 == sideQ.refIdx1[q]) {
        // One vector each, through the same list and index.
        if (refP0 >= 0 && refP1 < 0)
            return vectorsApart(sideP.mv0[p], sideQ.mv0[q]);
        if (refP0 < 0 && refP1 >= 0)
            return vectorsApart(sideP.mv1[p], sideQ.mv1[q]);
        // Bi-predicted sides with equal vectors in both lists give 0. Other cases fall back to
        // motionStrength, which checks again.
        if (refP0 >= 0 && sideP.mv0[p].hor == sideQ.mv0[q].hor && sideP.mv0[p].ver == sideQ.mv0[q].ver
            && sideP.mv1[p].hor == sideQ.mv1[q].hor && sideP.mv1[p].ver == sideQ.mv1[q].ver)
            return 0;
    }
    return motionStrength(*sideP.ctu, p, *sideQ.ctu, q, transformEdge);
}

// Raster index within a CTU of the unit on edge line 'across' (a unit column for vertical
// edges, a row for horizontal ones) at position 'along' on it.
struct EdgeLines {
    uint32_t unitsPerRow;
    TComLoopFilter::EdgeDir dir;
    uint32_t raster(uint32_t across, uint32_t along) const
    {
        // For example, with 16 units per row, a vertical edge at across 3, along 5 is raster 83; a
        // horizontal one is raster 53.
        return dir == TComLoopFilter::EDGE_VER ? along * unitsPerRow + across : across * unitsPerRow + along;
    }
};

} // namespace

void TComLoopFilter::prepare(const TComPic& pic, int threads)
{
    const TComPicSym& sym = pic.picSym();
    // The scratch only grows, one entry per pool member.
    if (m_scratch.size() < size_t(threads))
        m_scratch.resize(size_t(threads));
    for (Scratch& s : m_scratch) {
        for (int dir = 0; dir < 2; dir++) {
            // Arrays are reset only when the CTU unit count changes, since deblockCtu clears edge
            // and bs itself on each pass.
            if (s.edge[dir].size() != sym.unitsPerCtu()) {
                s.edge[dir].assign(sym.unitsPerCtu(), 0);
                s.bs[dir].assign(sym.unitsPerCtu(), 0);
                s.pSide[dir].assign(sym.unitsPerCtu(), LoopFilterUnit());
            }
        }
        // A pass lists each unit at most once, because each unit belongs to one CU and is marked
        // on one line. unitsPerCtu entries therefore suffice. Rasters are stored as uint16_t.
        if (s.filtered.size() < sym.unitsPerCtu())
            s.filtered.resize(sym.unitsPerCtu());
    }
}

void TComLoopFilter::deblockRow(TComPic& pic, uint32_t row, EdgeDir dir, int member)
{
    const TComPicSym& sym = pic.picSym();
    const uint32_t width = sym.frameWidthInCtus();
    // The second bound stops the last row at the picture's CTU count.
    for (uint32_t addr = row * width; addr < (row + 1) * width && addr < sym.ctuCount(); addr++)
        deblockCtu(pic, addr, dir, m_scratch[size_t(member)]);
}

TComPicYuv& TComLoopFilter::planesOf(TComPic& pic) const
{
    // m_target, when set, receives the filtering instead of the picture's own reconstruction.
    return m_target ? *m_target : *pic.reconstruction();
}

void TComLoopFilter::deblockPicture(TComPic& pic, ThreadPool* pool)
{
    if (!pic.reconstruction())
        return;
    const TComPicSym& sym = pic.picSym();
    // Scratch must be sized before any CTU is filtered, because rows index it by member.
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
    // set writes bs only for non-zero strengths, so marks and strengths from the previous CTU are
    // cleared first.
    std::fill(s.edge[dir].begin(), s.edge[dir].end(), 0);
    std::fill(s.bs[dir].begin(), s.bs[dir].end(), 0);
    s.filteredCount = 0;
    const TComDataCU* ctu = pic.getCtu(ctuAddr);
    // A CTU with no slice, or a zero unit width, leaves the filtered list empty.
    if (!ctu || !ctu->slice() || pic.picSym().minUnitWidth() == 0)
        return;
    forEachLoopFilterCu(pic, ctuAddr, [&](const LoopFilterCu& cu) {
        // Deblocking is skipped per coding unit, using the disable flag of that unit's own slice.
        if (!cu.ctu->slice()->deblocking.disabled)
            markEdges(pic, cu, dir, s);
    });
    if (s.filteredCount == 0)
        return;
    // Luma is filtered before chroma for each direction of each CTU.
    filterLuma(pic, *ctu, dir, s);
    filterChroma(pic, *ctu, dir, s);
}

LoopFilterUnit TComLoopFilter::outerNeighbour(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir) const
{
    // Inside the CTU the neighbour is always there.
    if (dir == EDGE_VER ? uint32_t(cu.x) != cu.ctu->pelX() : uint32_t(cu.y) != cu.ctu->pelY())
        return LoopFilterUnit { cu.ctu, 0 };
    const LoopFilterUnit neighbour = pSide(pic, dir, cu.x, cu.y);
    if (!neighbour || neighbour.ctu == cu.ctu)
        return neighbour;
    // Outside this CTU, the edge is filtered only if mayFilterAcross allows it for the two CTUs
    // under the tile setting.
    return mayFilterAcross(pic, *cu.ctu, *neighbour.ctu, m_filterAcrossTiles, false) ? neighbour
                                                                                     : LoopFilterUnit();
}

namespace {

// Writes the marks and strengths of one CTU pass, its outputs held in locals.
struct EdgeWriter {
    uint8_t* edge;
    uint8_t* bs;
    LoopFilterUnit* pSide;
    uint16_t* filtered;
    uint32_t count;

    // samePu: both sides lie in one prediction unit.
    inline __attribute__((always_inline)) void set(const StrengthArrays& q, uint32_t z, uint32_t raster,
        uint8_t mark, const StrengthArrays& p, uint32_t pUnit, bool samePu = false)
    {
        // Strength is decided in this order: an intra side gives 2; a transform edge with coded
        // luma on either side gives 1; samePu gives 0; otherwise motion decides. A zero strength
        // leaves the unit unlisted.
        edge[z] = mark;
        uint8_t strength;
        if (p.intra(pUnit) || q.intra(z))
            strength = 2;
        else if (mark == kTransformEdge && (p.codedLuma(pUnit) || q.codedLuma(z)))
            strength = 1;
        else if (samePu)
            strength = 0; // one motion on both sides
        else
            strength = uint8_t(motionStrengthOf(p, pUnit, q, z, mark == kTransformEdge));
        if (!strength)
            return;
        bs[z] = strength;
        pSide[z] = LoopFilterUnit { p.ctu, pUnit };
        filtered[count++] = uint16_t(raster);
    }
};

} // namespace

void TComLoopFilter::markEdges(const TComPic& pic, const LoopFilterCu& cu, EdgeDir dir, Scratch& s) const
{
    const CodingTables& tables = pic.codingTables();
    const uint32_t* rasterToZscan = tables.rasterToZscan;
    const TComDataCU& ctu = *cu.ctu;
    const StrengthArrays q(ctu);
    EdgeWriter out { s.edge[dir].data(), s.bs[dir].data(), s.pSide[dir].data(), s.filtered.data(),
        s.filteredCount };
    const int unitSize = int(pic.picSym().minUnitWidth());
    const int unitsPerSide = cu.size / unitSize;
    const uint32_t firstRaster = tables.zscanToRaster[cu.firstUnit];
    const uint32_t upr = tables.unitsPerRow;
    const EdgeLines lines { upr, dir };
    const uint32_t firstAcross = dir == EDGE_VER ? firstRaster % upr : firstRaster / upr;
    const uint32_t firstAlong = dir == EDGE_VER ? firstRaster / upr : firstRaster % upr;
    const uint32_t endAlong = firstAlong + uint32_t(unitsPerSide);
    // From a unit to its P-side neighbour in the same CTU.
    const uint32_t pStep = dir == EDGE_VER ? 1 : upr;
    // origin is the CU's coordinate across the edge, checked against the 8-sample grid.
    const int origin = dir == EDGE_VER ? cu.x : cu.y;

    if (origin % kEdgeGrid == 0) {
        const LoopFilterUnit neighbour = outerNeighbour(pic, cu, dir);
        if (neighbour) {
            // The same-CTU case reuses q instead of building a second set of arrays.
            const StrengthArrays p = neighbour.ctu == &ctu ? q : StrengthArrays(*neighbour.ctu);
            for (uint32_t along = firstAlong; along < endAlong; along++) {
                const uint32_t raster = lines.raster(firstAcross, along);
                // Across the CTU boundary the P side is the last unit line of the neighbour.
                const uint32_t pUnit
                    = rasterToZscan[firstAcross > 0 ? raster - pStep : lines.raster(upr - 1, along)];
                out.set(q, rasterToZscan[raster], raster, kTransformEdge, p, pUnit);
            }
        }
    }
    // A skipped coding unit is one prediction and one transform block.
    if (ctu.skipFlag(cu.firstUnit)) {
        s.filteredCount = out.count;
        return;
    }
    const int puEdge = predictionEdgeOffset(ctu.partSize(cu.firstUnit), dir, cu.size);
    // An unsplit transform tree: the prediction edge is the only inner one.
    if (ctu.tuDepth(cu.firstUnit) == 0) {
        // Edges are marked on unit boundaries only, as below.
        if (puEdge != 0 && puEdge % unitSize == 0 && (origin + puEdge) % kEdgeGrid == 0) {
            const uint32_t across = firstAcross + uint32_t(puEdge / unitSize);
            for (uint32_t along = firstAlong; along < endAlong; along++) {
                const uint32_t raster = lines.raster(across, along);
                out.set(q, rasterToZscan[raster], raster, kPredictionEdge, q, rasterToZscan[raster - pStep]);
            }
        }
        s.filteredCount = out.count;
        return;
    }
    // Inner edges of a single-PU coding unit have its one motion on both sides.
    const bool onePu = ctu.partSize(cu.firstUnit) == PART_2Nx2N;
    for (int across = 1; across < unitsPerSide; across++) {
        const int offset = across * unitSize;
        if ((origin + offset) % kEdgeGrid != 0)
            continue;
        for (uint32_t along = firstAlong; along < endAlong; along++) {
            const uint32_t raster = lines.raster(firstAcross + uint32_t(across), along);
            const uint32_t z = rasterToZscan[raster];
            // For example, a 32-sample CU at depth 2 has 8-sample transforms, so offsets 8, 16 and
            // 24 are transform edges. The depth is capped at 6 and the size kept at least 1 so the
            // modulo never divides by zero.
            const int transformSize = std::max(cu.size >> std::min<int>(q.tuDepth[z], 6), 1);
            const uint8_t mark = offset % transformSize == 0 ? kTransformEdge
                : offset == puEdge                           ? kPredictionEdge
                                                             : 0;
            if (mark)
                out.set(q, z, raster, mark, q, rasterToZscan[raster - pStep], onePu);
        }
    }
    // The count is kept in the local writer and stored back here.
    s.filteredCount = out.count;
}

void TComLoopFilter::filterLuma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir, const Scratch& s) const
{
    TComPicYuv& planes = planesOf(pic);
    Pel* origin = planes.origin(COMPONENT_Y);
    const int stride = planes.stride(COMPONENT_Y);
    const CodingTables& tables = pic.codingTables();
    const int unitSize = int(pic.picSym().minUnitWidth());
    const int alongLimit = dir == EDGE_VER ? planes.height(COMPONENT_Y) : planes.width(COMPONENT_Y);
    const bool pcmUnfiltered = pic.sps().pcmFilterDisableFlag;
    const auto deblockLuma = dspDefault().deblock.luma;
    LumaSegmentParams params;
    params.betaOffsetDiv2 = ctu.slice()->deblocking.betaOffsetDiv2;
    params.tcOffsetDiv2 = ctu.slice()->deblocking.tcOffsetDiv2;
    params.bitDepth = pic.sps().bitDepths[CHANNEL_TYPE_LUMA];
    const uint8_t* strengths = s.bs[dir].data();
    // Each listed unit's edge is filtered in 4-line segments along its unitSize lines.
    for (uint32_t i = 0; i < s.filteredCount; i++) {
        const uint16_t raster = s.filtered[i];
        const uint32_t z = tables.rasterToZscan[raster];
        const int x = int(ctu.pelX() + tables.rasterToPelX[raster]);
        const int y = int(ctu.pelY() + tables.rasterToPelY[raster]);
        // A strength was only given where the P side exists.
        const LoopFilterUnit p = s.pSide[dir][z];
        params.bS = strengths[z];
        params.qpP = p.ctu->qp(p.unit);
        params.qpQ = ctu.qp(z);
        params.protectP = protectedUnit(pcmUnfiltered, *p.ctu, p.unit);
        params.protectQ = protectedUnit(pcmUnfiltered, ctu, z);
        const int alongStart = dir == EDGE_VER ? y : x;
        // Segments that would run past the end of the plane are skipped.
        for (int k = 0; k < unitSize && alongStart + k + kLumaSegment <= alongLimit; k += kLumaSegment) {
            const EdgeGeometry edge = dir == EDGE_VER ? verticalEdge(origin, stride, x, y + k)
                                                      : horizontalEdge(origin, stride, x + k, y);
            deblockLuma(edge, params);
        }
    }
}

void TComLoopFilter::filterChroma(TComPic& pic, const TComDataCU& ctu, EdgeDir dir, const Scratch& s) const
{
    TComPicYuv& planes = planesOf(pic);
    if (planes.validComponents() < 3)
        return;
    const TComSPS& sps = pic.sps();
    const CodingTables& tables = pic.codingTables();
    const int unitSize = int(pic.picSym().minUnitWidth());
    const bool pcmUnfiltered = sps.pcmFilterDisableFlag;
    const auto deblockChroma = dspDefault().deblock.chroma;
    // The chroma planes share their subsampling.
    const int sx = planes.shiftX(COMPONENT_Cb);
    const int sy = planes.shiftY(COMPONENT_Cb);
    const int shiftAcross = dir == EDGE_VER ? sx : sy;
    const int shiftAlong = dir == EDGE_VER ? sy : sx;
    // lineCount is the number of chroma lines per unit, at least 1. For example, 4-sample units in
    // 4:2:0 give 2.
    const int lineCount = std::max(unitSize >> shiftAlong, 1);
    Pel* origins[2] = { planes.origin(COMPONENT_Cb), planes.origin(COMPONENT_Cr) };
    const int strides[2] = { planes.stride(COMPONENT_Cb), planes.stride(COMPONENT_Cr) };
    ChromaSegmentParams params;
    params.bS = 2;
    params.chromaArrayType = sps.chromaFormatIdc;
    params.tcOffsetDiv2 = ctu.slice()->deblocking.tcOffsetDiv2;
    params.bitDepth = sps.bitDepths[CHANNEL_TYPE_CHROMA];
    const uint8_t* strengths = s.bs[dir].data();
    // Units next to each other on one edge with the same QPs and sides go to the
    // kernel as one segment of up to 8 lines: each line is filtered on its own.
    struct Run {
        int x = 0, y = 0, lines = 0;
        int qpP = 0, qpQ = 0;
        bool protectP = false, protectQ = false;
    } run;
    auto flush = [&]() {
        params.qpP = run.qpP;
        params.qpQ = run.qpQ;
        params.protectP = run.protectP;
        params.protectQ = run.protectQ;
        int done = 0;
        while (done < run.lines) {
            // Runs of whole kernel sizes; the rest unit by unit.
            const int left = run.lines - done;
            // For example, a run of 6 lines with lineCount 2 is filtered as 4 lines, then 2.
            const int lines = left >= 8 ? 8 : left >= 4 ? 4 : std::min(left, lineCount);
            // along converts chroma lines back to luma samples before the shift to the chroma
            // position.
            const int along = done << shiftAlong;
            for (int c = 0; c < 2; c++) {
                // Each chroma plane uses its own PPS QP offset.
                params.cQpPicOffset = pic.pps().chromaQpOffset[c];
                const EdgeGeometry edge = dir == EDGE_VER
                    ? verticalEdge(origins[c], strides[c], run.x >> sx, (run.y + along) >> sy)
                    : horizontalEdge(origins[c], strides[c], (run.x + along) >> sx, run.y >> sy);
                deblockChroma(edge, lines, params);
            }
            done += lines;
        }
        run.lines = 0;
    };
    for (uint32_t i = 0; i < s.filteredCount; i++) {
        const uint16_t raster = s.filtered[i];
        const uint32_t z = tables.rasterToZscan[raster];
        // Chroma is filtered only at strength 2.
        if (strengths[z] != 2)
            continue;
        const int x = int(ctu.pelX() + tables.rasterToPelX[raster]);
        const int y = int(ctu.pelY() + tables.rasterToPelY[raster]);
        // The 8-sample grid is checked in chroma samples. For example, in 4:2:0 a vertical edge at
        // luma x 8 (chroma 4) is skipped, while luma x 16 is filtered.
        if (((dir == EDGE_VER ? x : y) >> shiftAcross) % kEdgeGrid != 0)
            continue;
        const LoopFilterUnit p = s.pSide[dir][z];
        const int qpP = p.ctu->qp(p.unit);
        const int qpQ = ctu.qp(z);
        const bool protectP = protectedUnit(pcmUnfiltered, *p.ctu, p.unit);
        const bool protectQ = protectedUnit(pcmUnfiltered, ctu, z);
        // A unit joins the run only if it directly follows it on the same edge, the run stays
        // within 8 lines, and QPs and protection match.
        const bool continues = run.lines > 0 && run.lines + lineCount <= 8
            && (dir == EDGE_VER ? x == run.x && y == run.y + (run.lines << shiftAlong)
                                : y == run.y && x == run.x + (run.lines << shiftAlong))
            && qpP == run.qpP && qpQ == run.qpQ && protectP == run.protectP && protectQ == run.protectQ;
        if (continues) {
            run.lines += lineCount;
            continue;
        }
        if (run.lines)
            flush();
        run = Run { x, y, lineCount, qpP, qpQ, protectP, protectQ };
    }
    // Flushes the last open run.
    if (run.lines)
        flush();
}
