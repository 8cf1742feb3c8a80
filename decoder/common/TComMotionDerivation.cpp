// Merge and AMVP candidate lists of inter prediction units, the temporal
// candidate from the collocated picture and POC-distance vector scaling.
#include "common/TComMotionDerivation.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "common/CodingTables.h"
#include "common/TComPPS.h"
#include "common/TComPic.h"

namespace {

// Computed factors are clipped to -4096..4095, so this value never arises from the formula and
// marks a vector to be used unchanged.
constexpr int kNoScaling = 4096;

template <typename T> T clip3(T low, T high, T value) { return std::min(high, std::max(low, value)); }

// Luma rectangle of a PU in the picture and its corner units (CTU z-scan).
struct PuPlacement {
    bool valid = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uint32_t topLeft = 0;
    uint32_t topRight = 0;
    uint32_t bottomLeft = 0;
};

// Example with 4-sample units and 16 units per row: a PU starting at raster 17 (column 1, row 1)
// of size 8x16 spans 2 columns and 4 rows. topRight is the z-scan index of raster 18, and
// bottomLeft that of raster 65. Both corners are clamped to the CTU's last column and row.
PuPlacement placePu(const TComDataCU& cu, uint32_t puFirstUnit, uint32_t puIdx)
{
    PuPlacement p;
    const CodingTables* tables = cu.tables();
    const TComDataCU* ctu = cu.ctu();
    if (!tables || !ctu || !cu.slice() || !cu.pic() || !cu.partSize() || !cu.cuWidth() || !cu.cuHeight()
        || tables->unitSize == 0)
        return p;
    if (puFirstUnit >= cu.partCount())
        return p;
    // puFirstUnit counts from the CU's first unit; adding firstPartIdx makes it a CTU z-scan
    // index.
    const uint32_t first = cu.firstPartIdx() + puFirstUnit;
    if (first >= tables->unitsPerCtu)
        return p;
    const PuGeometry geometry = cu.puGeometry(puIdx);
    if (geometry.width == 0 || geometry.height == 0)
        return p;

    const uint32_t perRow = tables->unitsPerRow;
    const uint32_t raster = tables->zscanToRaster[first];
    const uint32_t column = raster % perRow;
    const uint32_t row = raster / perRow;
    // A PU narrower or shorter than one unit still counts as one column or row.
    const uint32_t columns = std::max(1u, geometry.width / tables->unitSize);
    const uint32_t rows = std::max(1u, geometry.height / tables->unitSize);
    const uint32_t lastColumn = std::min(perRow - 1, column + columns - 1);
    const uint32_t lastRow = std::min(perRow - 1, row + rows - 1);

    p.x = static_cast<int>(ctu->pelX() + tables->rasterToPelX[raster]);
    p.y = static_cast<int>(ctu->pelY() + tables->rasterToPelY[raster]);
    p.width = static_cast<int>(geometry.width);
    p.height = static_cast<int>(geometry.height);
    p.topLeft = first;
    p.topRight = tables->rasterToZscan[row * perRow + lastColumn];
    p.bottomLeft = tables->rasterToZscan[lastRow * perRow + column];
    p.valid = true;
    return p;
}

// A neighbour expressed in its CTU object, so that every array is reachable
// whatever the view was attached with.
struct Neighbour {
    const TComDataCU* ctu = nullptr;
    uint32_t unit = 0;
    explicit operator bool() const { return ctu != nullptr; }
};

// A neighbour found through a sub-CU view is converted to its CTU: its unit is offset by the
// view's firstPartIdx. The result is dropped when the holder has no prediction-mode or direction
// arrays, or the unit is past its part count.
Neighbour inCtu(const NeighbourUnit& found)
{
    if (!found)
        return {};
    const TComDataCU* holder = found.cu;
    uint32_t unit = found.unit;
    if (holder->subCuView()) {
        unit += holder->firstPartIdx();
        holder = holder->ctu();
    }
    if (!holder || !holder->predMode() || !holder->interDir() || unit >= holder->partCount())
        return {};
    return Neighbour { holder, unit };
}

Neighbour interNeighbour(const NeighbourUnit& found)
{
    const Neighbour n = inCtu(found);
    return n && n.ctu->predMode(n.unit) == MODE_INTER ? n : Neighbour {};
}

// Only lists enabled by the shared interDir are compared; differing directions never count as
// equal.
bool hasEqualMotion(const Neighbour& a, const Neighbour& b)
{
    const int dir = a.ctu->interDir(a.unit);
    if (dir != b.ctu->interDir(b.unit))
        return false;
    for (int list = 0; list < kNumRefLists; ++list) {
        if (!(dir & (1 << list)))
            continue;
        const TComMvStore& ma = a.ctu->motion(list);
        const TComMvStore& mb = b.ctu->motion(list);
        if (ma.mv(a.unit) != mb.mv(b.unit) || ma.refIdx(a.unit) != mb.refIdx(b.unit))
            return false;
    }
    return true;
}

bool isLongTerm(const TComSlice& slice, int list, int refIdx)
{
    // An index outside 0..MAX_REF_LIST_SIZE-1 counts as not long-term.
    return refIdx >= 0 && refIdx < MAX_REF_LIST_SIZE && slice.isUsedAsLongTerm[list][refIdx];
}

int log2ParallelMergeLevel(const TComDataCU& cu)
{
    const TComPPS* pps = cu.slice()->pps ? cu.slice()->pps : &cu.pic()->pps();
    // The slice's own PPS is preferred, with the picture's as fallback. The minus-2 value is
    // capped at 14, so the level lies in 2..16.
    return static_cast<int>(std::min<uint32_t>(pps->log2ParallelMergeLevelMinus2, 14)) + 2;
}

// Sample position of the collocated block covering (x, y), rounded to the
// 16x16 grid of the compressed motion field, as a unit of the CTU at (ctuX, ctuY).
bool collocatedUnit(const TComDataCU& cu, int x, int y, int ctuX, int ctuY, uint32_t& unit)
{
    const CodingTables* tables = cu.tables();
    // Example: x = 37 rounds down to 32; with ctuX = 0 this gives xIn = 32, which is then mapped
    // to its unit.
    const int xIn = ((x >> 4) << 4) - ctuX;
    const int yIn = ((y >> 4) << 4) - ctuY;
    if (xIn < 0 || yIn < 0 || xIn >= static_cast<int>(cu.ctuWidth())
        || yIn >= static_cast<int>(cu.ctuHeight()))
        return false;
    const uint32_t raster
        = (uint32_t(yIn) / tables->unitSize) * tables->unitsPerRow + uint32_t(xIn) / tables->unitSize;
    if (raster >= tables->unitsPerCtu)
        return false;
    unit = tables->rasterToZscan[raster];
    return true;
}

// Temporal vector of a PU: the block below-right of the PU when it lies in
// the picture and in the current CTU row, else the PU's centre.
bool temporalVector(
    const TComDataCU& cu, const PuPlacement& pu, RefPicList list, int refIdx, MotionVector& result)
{
    const TComDataCU* ctu = cu.ctu();
    const int ctuX = static_cast<int>(ctu->pelX());
    const int ctuY = static_cast<int>(ctu->pelY());
    const int ctuW = static_cast<int>(cu.ctuWidth());
    const int ctuH = static_cast<int>(cu.ctuHeight());
    const int picW = static_cast<int>(cu.pic()->picWidth());
    const int picH = static_cast<int>(cu.pic()->picHeight());

    const int xBr = pu.x + pu.width;
    const int yBr = pu.y + pu.height;
    uint32_t unit = 0;
    // The bottom-right block is only tried while its row stays inside the current CTU row and the
    // picture. When it is missing or has no usable motion, the centre block is used instead.
    if (yBr < ctuY + ctuH && yBr < picH && xBr < picW) {
        const bool nextCtu = xBr >= ctuX + ctuW;
        // One raster address further is the CTU to the right in the same row; the offset is then
        // measured from that CTU's left edge.
        const uint32_t addr = cu.ctuAddr() + (nextCtu ? 1 : 0);
        const int baseX = nextCtu ? ctuX + ctuW : ctuX;
        if (collocatedUnit(cu, xBr, yBr, baseX, ctuY, unit)
            && getColMVP(cu, list, addr, unit, refIdx, result))
            return true;
    }
    const int xCentre = pu.x + (pu.width >> 1);
    const int yCentre = pu.y + (pu.height >> 1);
    return collocatedUnit(cu, xCentre, yCentre, ctuX, ctuY, unit)
        && getColMVP(cu, list, cu.ctuAddr(), unit, refIdx, result);
}

// AMVP spatial candidate search over one neighbour.
class AmvpNeighbourSearch {
public:
    // The target POC and long-term status are fixed once, so both passes compare each neighbour
    // against the same reference.
    AmvpNeighbourSearch(const TComSlice& slice, RefPicList list, int refIdx)
        : m_slice(slice)
        , m_list(list)
        , m_targetPoc(slice.refPOC(list, refIdx))
        , m_targetLongTerm(isLongTerm(slice, list, refIdx))
    {
    }

    // The neighbour refers, in the target list or else the other list, to a
    // picture of the target reference's POC: its vector unscaled.
    bool samePoc(const Neighbour& n, MotionVector& result) const
    {
        if (!n)
            return false;
        // The target list is searched first, then the other list; the first reference whose POC
        // matches wins.
        for (int list : { int(m_list), 1 - int(m_list) }) {
            const int refIdx = n.ctu->motion(list).refIdx(n.unit);
            if (refIdx >= 0 && m_slice.refPOC(RefPicList(list), refIdx) == m_targetPoc) {
                result = n.ctu->motion(list).mv(n.unit);
                return true;
            }
        }
        return false;
    }

    // The neighbour's first reference (target list, then the other) of the
    // target's long-term status: its vector scaled to the target's distance.
    bool scaled(const Neighbour& n, MotionVector& result) const
    {
        if (!n)
            return false;
        for (int list : { int(m_list), 1 - int(m_list) }) {
            const int refIdx = n.ctu->motion(list).refIdx(n.unit);
            // A reference whose long-term status differs from the target's is skipped, not used.
            if (refIdx < 0 || isLongTerm(m_slice, list, refIdx) != m_targetLongTerm)
                continue;
            const MotionVector mv = n.ctu->motion(list).mv(n.unit);
            if (m_targetLongTerm) {
                result = mv;
            } else {
                // tb is the distance to the target reference and td the distance to the
                // neighbour's reference, both measured from the current picture.
                const int factor = distanceScaleFactor(
                    m_slice.poc, m_targetPoc, m_slice.poc, m_slice.refPOC(RefPicList(list), refIdx));
                result = factor == kNoScaling ? mv : scaleMv(mv, factor);
            }
            return true;
        }
        return false;
    }

private:
    const TComSlice& m_slice;
    RefPicList m_list;
    int m_targetPoc;
    bool m_targetLongTerm;
};

} // namespace

// Example: currDiff 2 and colDiff 4 give tb 2, td 4, tx = (16384 + 2) / 4 = 4096, and a factor of
// (2*4096 + 32) >> 6 = 128. scaleMv then halves a vector with it. Equal distances return the
// no-scaling marker without doing any arithmetic.
int distanceScaleFactor(int currPoc, int currRefPoc, int colPoc, int colRefPoc)
{
    const int64_t currDiff = int64_t(currPoc) - currRefPoc;
    const int64_t colDiff = int64_t(colPoc) - colRefPoc;
    if (currDiff == colDiff)
        return kNoScaling;
    const int tb = static_cast<int>(clip3<int64_t>(-128, 127, currDiff));
    const int td = static_cast<int>(clip3<int64_t>(-128, 127, colDiff));
    if (td == 0) // a reference at the picture's own POC: nothing to scale by
        return kNoScaling;
    // Adding |td/2| before the integer division rounds the reciprocal of td.
    const int tx = (16384 + std::abs(td / 2)) / td;
    return clip3(-4096, 4095, (tb * tx + 32) >> 6);
}

MotionVector scaleMv(const MotionVector& mv, int scaleFactor)
{
    auto component = [scaleFactor](int v) {
        const int product = scaleFactor * v;
        // Negative products get one extra, so magnitudes round symmetrically: with factor 128, a
        // component of 10 becomes (1280 + 127) >> 8 = 5. A component of -10 becomes (-1280 + 128)
        // >> 8 = -5.
        return clip3(-32768, 32767, (product + 127 + (product < 0 ? 1 : 0)) >> 8);
    };
    return MotionVector(component(mv.hor), component(mv.ver));
}

const TComPic* collocatedPicture(const TComSlice& slice)
{
    if (slice.colRefIdx >= uint32_t(MAX_REF_LIST_SIZE))
        return nullptr;
    // List 1 is used only for B slices whose colFromL0Flag is clear; every other case uses list 0.
    const RefPicList list = slice.isInterB() && !slice.colFromL0Flag ? REF_PIC_LIST_1 : REF_PIC_LIST_0;
    return slice.refPic(list, int(slice.colRefIdx));
}

bool getColMVP(
    const TComDataCU& cu, RefPicList list, uint32_t ctuAddr, uint32_t unit, int refIdx, MotionVector& result)
{
    const TComSlice* slice = cu.slice();
    if (!slice || refIdx < 0 || refIdx >= MAX_REF_LIST_SIZE)
        return false;
    const TComPic* colPic = collocatedPicture(*slice);
    if (!colPic)
        return false;
    const TComDataCU* colCtu = colPic->getCtu(ctuAddr);
    ColocatedMotion col;
    if (!colCtu || !colCtu->pic() || !colCtu->slice() || !colCtu->colocated(unit, col))
        return false;

    // With checkLDC the collocated list matches the target list. Otherwise colFromL0Flag selects
    // list 1 when set and list 0 when clear. If the collocated block does not use that list, the
    // other list is tried.
    int colList = slice->checkLDC ? int(list) : (slice->colFromL0Flag ? 1 : 0);
    int colRefIdx = col.refIdx[colList];
    if (colRefIdx < 0) {
        colList = 1 - colList;
        colRefIdx = col.refIdx[colList];
        if (colRefIdx < 0)
            return false;
    }
    const TComSlice& colSlice = *colCtu->slice();
    const bool targetLongTerm = isLongTerm(*slice, list, refIdx);
    // When exactly one of the two references is long-term, no temporal candidate is produced.
    if (targetLongTerm != isLongTerm(colSlice, colList, colRefIdx))
        return false;

    const MotionVector mvCol = col.mv[colList];
    if (targetLongTerm) {
        result = mvCol;
        return true;
    }
    const int factor = distanceScaleFactor(slice->poc, slice->refPOC(list, refIdx), colSlice.poc,
        colSlice.refPOC(RefPicList(colList), colRefIdx));
    result = factor == kNoScaling ? mvCol : scaleMv(mvCol, factor);
    return true;
}

// Candidates are built in this order: left A1, above B1, above-right B0, below-left A0, and
// above-left B2 (only while fewer than four exist). The temporal candidate comes next, then
// combined bi-predictive pairs for B slices, then zero vectors. Each spatial neighbour must be
// inter-coded and lie outside the PU's parallel merge region. Building stops once wantedIndex or
// maxCount is reached. An early stop leaves count at maxCount, and the entries after the last one
// appended stay cleared.
void getInterMergeCandidates(const TComDataCU& cu, uint32_t puFirstUnit, uint32_t puIdx,
    MotionEntry candidates[][2], uint8_t interDirs[5], int& count, int wantedIndex)
{
    for (int i = 0; i < kMaxMergeCandidates; ++i) {
        candidates[i][0] = MotionEntry();
        candidates[i][1] = MotionEntry();
        interDirs[i] = 0;
    }
    const TComSlice* slice = cu.slice();
    if (!slice) {
        count = 0;
        return;
    }
    // maxNumMergeCand is clamped into 1..kMaxMergeCandidates, so the lists always have room for
    // the last candidate.
    const int maxCount = clip3(1, kMaxMergeCandidates, int(slice->maxNumMergeCand));
    count = maxCount;
    const bool isB = slice->isInterB();
    int n = 0;

    // Appends a candidate; true when the derivation is done.
    auto append = [&](const MotionEntry& l0, const MotionEntry& l1, int dir) {
        candidates[n][0] = l0;
        candidates[n][1] = isB ? l1 : MotionEntry();
        interDirs[n] = static_cast<uint8_t>(dir);
        ++n;
        // Example: with wantedIndex 0 the first candidate appended ends the derivation.
        return n - 1 == wantedIndex || n == maxCount;
    };
    auto appendNeighbour = [&](const Neighbour& nb) {
        return append(
            nb.ctu->motion(0).entry(nb.unit), nb.ctu->motion(1).entry(nb.unit), nb.ctu->interDir(nb.unit));
    };

    const PuPlacement pu = placePu(cu, puFirstUnit, puIdx);
    if (pu.valid) {
        const int level = log2ParallelMergeLevel(cu);
        // Example at level 5: a PU at (40, 32) rejects the neighbour at (39, 40), because both lie
        // in the 32x32 region at (32, 32).
        auto outsideRegion = [&](int xN, int yN) {
            return (pu.x >> level) != (xN >> level) || (pu.y >> level) != (yN >> level);
        };
        auto accept = [&](const NeighbourUnit& found, int xN, int yN) {
            const Neighbour nb = interNeighbour(found);
            return nb && outsideRegion(xN, yN) ? nb : Neighbour {};
        };
        const NeighbourRestriction restricted { true, true };
        const int partMode = cu.partSize(0);

        Neighbour a1;
        // For the second PU of a vertical split, the left neighbour lies inside the first PU of
        // the same CU, so A1 is not considered.
        const bool secondOfVertical
            = puIdx == 1 && (partMode == PART_Nx2N || partMode == PART_nLx2N || partMode == PART_nRx2N);
        if (!secondOfVertical)
            a1 = accept(cu.leftNeighbour(pu.bottomLeft, restricted), pu.x - 1, pu.y + pu.height - 1);
        if (a1 && appendNeighbour(a1))
            return;

        Neighbour b1;
        const bool secondOfHorizontal
            = puIdx == 1 && (partMode == PART_2NxN || partMode == PART_2NxnU || partMode == PART_2NxnD);
        if (!secondOfHorizontal)
            b1 = accept(cu.aboveNeighbour(pu.topRight, restricted), pu.x + pu.width - 1, pu.y - 1);
        // B1 is pruned only against A1, B0 only against B1, and A0 only against A1. B2 is checked
        // against both A1 and B1.
        if (b1 && !(a1 && hasEqualMotion(a1, b1)) && appendNeighbour(b1))
            return;

        const Neighbour b0 = accept(cu.aboveRightNeighbour(pu.topRight, 1, true), pu.x + pu.width, pu.y - 1);
        if (b0 && !(b1 && hasEqualMotion(b1, b0)) && appendNeighbour(b0))
            return;

        const Neighbour a0
            = accept(cu.belowLeftNeighbour(pu.bottomLeft, 1, true), pu.x - 1, pu.y + pu.height);
        if (a0 && !(a1 && hasEqualMotion(a1, a0)) && appendNeighbour(a0))
            return;

        if (n < 4) {
            const Neighbour b2 = accept(cu.aboveLeftNeighbour(pu.topLeft, true), pu.x - 1, pu.y - 1);
            if (b2 && !(a1 && hasEqualMotion(a1, b2)) && !(b1 && hasEqualMotion(b1, b2))
                && appendNeighbour(b2))
                return;
        }

        if (slice->enableTMVPFlag) {
            MotionVector mv0;
            MotionVector mv1;
            // Each temporal half uses reference index 0 of its list; direction bit 1 marks list 0
            // and bit 2 marks list 1.
            const bool has0 = temporalVector(cu, pu, REF_PIC_LIST_0, 0, mv0);
            const bool has1 = isB && temporalVector(cu, pu, REF_PIC_LIST_1, 0, mv1);
            if (has0 || has1) {
                const MotionEntry l0 = has0 ? MotionEntry { mv0, 0 } : MotionEntry();
                const MotionEntry l1 = has1 ? MotionEntry { mv1, 0 } : MotionEntry();
                if (append(l0, l1, (has0 ? 1 : 0) | (has1 ? 2 : 0)))
                    return;
            }
        }
    }

    if (isB && n > 1) {
        // Combination k takes list 0 from candidate kFirst[k] and list 1 from candidate
        // kSecond[k]. The loop runs original*(original-1) times: 2 pairs for two candidates, 6 for
        // three, 12 for four.
        static const int kFirst[12] = { 0, 1, 0, 2, 1, 2, 0, 3, 1, 3, 2, 3 };
        static const int kSecond[12] = { 1, 0, 2, 0, 2, 1, 3, 0, 3, 1, 3, 2 };
        const int original = n;
        for (int k = 0; k < original * (original - 1) && n < maxCount; ++k) {
            const MotionEntry& l0 = candidates[kFirst[k]][0];
            const MotionEntry& l1 = candidates[kSecond[k]][1];
            if (!(interDirs[kFirst[k]] & 1) || !(interDirs[kSecond[k]] & 2))
                continue;
            // A pair whose halves name the same picture with the same vector adds nothing beyond
            // uni-prediction, so it is skipped.
            const bool samePicture
                = slice->refPOC(REF_PIC_LIST_0, l0.refIdx) == slice->refPOC(REF_PIC_LIST_1, l1.refIdx);
            if (samePicture && l0.mv == l1.mv)
                continue;
            if (append(l0, l1, 3))
                return;
        }
    }

    // Zero candidates step their reference index up while it is below refCount, then fall back to
    // 0. Example: refCount 2 and four missing entries give indices 0, 1, 0, 0.
    const int refCount = isB ? std::min(slice->numRefIdx[0], slice->numRefIdx[1]) : slice->numRefIdx[0];
    for (int zeroIdx = 0; n < maxCount; ++zeroIdx) {
        const int refIdx = zeroIdx < refCount ? zeroIdx : 0;
        const MotionEntry zero { MotionVector(), refIdx };
        candidates[n][0] = zero;
        candidates[n][1] = isB ? zero : MotionEntry();
        interDirs[n] = isB ? 3 : 1;
        ++n;
    }
    count = n;
}

// Always yields exactly two predictors. The first (A) comes from the left neighbours A0 and A1: an
// unscaled match is tried first, then a scaled one. The second (B) comes from the above neighbours
// B0, B1 and B2. If B equals A it is dropped, and the temporal vector may then fill the gap. Zero
// vectors complete the pair.
void fillMvpCand(const TComDataCU& cu, uint32_t puIdx, uint32_t puFirstUnit, RefPicList list, int refIdx,
    AmvpCandidates& result)
{
    result = AmvpCandidates();
    if (refIdx < 0)
        return;
    const PuPlacement pu = placePu(cu, puFirstUnit, puIdx);
    if (pu.valid && refIdx < MAX_REF_LIST_SIZE) {
        const TComSlice& slice = *cu.slice();
        const AmvpNeighbourSearch search(slice, list, refIdx);
        const NeighbourRestriction restricted { true, true };

        const Neighbour a0 = interNeighbour(cu.belowLeftNeighbour(pu.bottomLeft, 1, true));
        const Neighbour a1 = interNeighbour(cu.leftNeighbour(pu.bottomLeft, restricted));
        // This depends on whether a left neighbour is inter-coded, not on whether either neighbour
        // produced a vector.
        const bool scaledAboveAllowed = !a0 && !a1;

        MotionVector mvA;
        bool hasA = search.samePoc(a0, mvA) || search.samePoc(a1, mvA);
        if (!hasA)
            hasA = search.scaled(a0, mvA) || search.scaled(a1, mvA);

        const Neighbour b0 = interNeighbour(cu.aboveRightNeighbour(pu.topRight, 1, true));
        const Neighbour b1 = interNeighbour(cu.aboveNeighbour(pu.topRight, restricted));
        const Neighbour b2 = interNeighbour(cu.aboveLeftNeighbour(pu.topLeft, true));
        MotionVector mvB;
        bool hasB = search.samePoc(b0, mvB) || search.samePoc(b1, mvB) || search.samePoc(b2, mvB);
        if (scaledAboveAllowed) {
            // No left candidate exists here: the unscaled above vector takes
            // its place and a scaled above vector may follow it.
            if (hasB) {
                mvA = mvB;
                hasA = true;
            }
            hasB = search.scaled(b0, mvB) || search.scaled(b1, mvB) || search.scaled(b2, mvB);
        }

        if (hasA)
            result.candidates[result.count++] = mvA;
        if (hasB && !(hasA && mvA == mvB))
            result.candidates[result.count++] = mvB;

        MotionVector mvCol;
        // The temporal vector is only tried when the spatial search left fewer than two
        // predictors.
        if (result.count < 2 && slice.enableTMVPFlag && temporalVector(cu, pu, list, refIdx, mvCol))
            result.candidates[result.count++] = mvCol;
    }
    while (result.count < 2)
        result.candidates[result.count++] = MotionVector();
    // The count is always two.
    result.count = 2;
}

// Without refIdx or mvpIdx arrays, or with an out-of-range index, the zero vector is returned.
MotionVector amvpPredictor(const TComDataCU& cu, uint32_t puIdx, uint32_t puFirstUnit, RefPicList list)
{
    const TComMvStore& motion = cu.motion(list);
    if (!motion.refIdx() || !cu.mvpIdx(list) || puFirstUnit >= cu.partCount())
        return MotionVector();
    const int refIdx = motion.refIdx(puFirstUnit);
    const int mvpIdx = cu.mvpIdx(list, puFirstUnit);
    AmvpCandidates candidates;
    fillMvpCand(cu, puIdx, puFirstUnit, list, refIdx, candidates);
    return mvpIdx >= 0 && mvpIdx < candidates.count ? candidates.candidates[mvpIdx] : MotionVector();
}
