/*
 * Builds a small test scene: a 64x64 current picture of POC 8 split into 2x2 CTUs of 32x32, plus
 * reference pictures added by POC, all owned by the scene. Motion is written by luma rectangle,
 * which forEachUnit turns into a CTU address and a z-scan unit index for each 4x4 unit. Calls go
 * in order: add pictures, set the reference lists, run initCtus, fill motion, then attachCu.
 * attachCu rebuilds the shared view for the CU's size, and puFirstUnit and mergeCandidates then
 * read from that view.
 */
#include "MotionScene.h"

#include <gtest/gtest.h>

namespace {
constexpr int kPicSize = 64;
constexpr int kCtuSize = 32;
} // namespace

MotionScene::MotionScene()
{
    sps.picWidthInLumaSamples = kPicSize;
    sps.picHeightInLumaSamples = kPicSize;
    sps.maxCUWidth = kCtuSize;
    sps.maxCUHeight = kCtuSize;
    sps.maxTotalCUDepth = 3;
    // The constructor's own picture becomes current with POC 8; it is heap-owned through
    // unique_ptr, so this pointer stays valid when later addPicture calls grow the vector.
    current = &addPicture(8);
    // Starts the view with 64 units, which is 32/4 squared for a whole CTU; attachCu re-creates it
    // at the attached CU's unit count.
    view.create(CHROMA_420, 64, kCtuSize, kCtuSize, true, 4);
}

TComPic& MotionScene::addPicture(int poc)
{
    pictures.emplace_back(new TComPic());
    TComPic& pic = *pictures.back();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void.
    EXPECT_TRUE(pic.create(sps, pps, &access));
    sliceOf(pic).poc = poc;
    sliceOf(pic).referenced = true;
    return pic;
}

void MotionScene::setList(TComSlice& slice, RefPicList list, std::initializer_list<TComPic*> pics,
    std::initializer_list<bool> longTerm)
{
    // numRefIdx counts only the pictures; longTerm may be shorter, and marks past its end keep
    // their earlier values.
    int i = 0;
    for (TComPic* pic : pics) {
        slice.refPicList[list][i] = pic;
        slice.refPOCList[list][i] = pic->poc();
        ++i;
    }
    slice.numRefIdx[list] = i;
    i = 0;
    for (bool lt : longTerm)
        slice.isUsedAsLongTerm[list][i++] = lt;
}

void MotionScene::setListPocs(
    TComSlice& slice, RefPicList list, std::initializer_list<int> pocs, std::initializer_list<bool> longTerm)
{
    // Leaves refPicList untouched, so only POC comparisons can be made against this list.
    int i = 0;
    for (int poc : pocs)
        slice.refPOCList[list][i++] = poc;
    slice.numRefIdx[list] = i;
    i = 0;
    for (bool lt : longTerm)
        slice.isUsedAsLongTerm[list][i++] = lt;
}

void MotionScene::initCtus()
{
    // initForCtu reads the slice set-up, so list and flag changes made after this call are not
    // seen by the CTUs.
    for (auto& pic : pictures)
        for (uint32_t addr = 0; addr < pic->picSym().ctuCount(); ++addr)
            pic->getCtu(addr)->initForCtu(pic.get(), addr);
}

namespace {

// Steps in 4-sample units; e.g. (40, 20) lies in CTU 0 * 2 + 1 = 1 at raster unit 5 * unitsPerRow
// + 2, which the table turns into a z-scan index.
template <typename F> void forEachUnit(TComPic& pic, int x, int y, int w, int h, F&& f)
{
    const CodingTables& t = pic.codingTables();
    const int perRowCtus = kPicSize / kCtuSize;
    for (int py = y; py < y + h; py += 4)
        for (int px = x; px < x + w; px += 4) {
            TComDataCU& ctu = *pic.getCtu((py / kCtuSize) * perRowCtus + px / kCtuSize);
            const uint32_t raster = ((py % kCtuSize) / 4) * t.unitsPerRow + (px % kCtuSize) / 4;
            f(ctu, t.rasterToZscan[raster]);
        }
}

} // namespace

void MotionScene::fillMotion(TComPic& pic, int x, int y, int w, int h, int dir, const MotionEntry& l0,
    const MotionEntry& l1, int predMode)
{
    forEachUnit(pic, x, y, w, h, [&](TComDataCU& ctu, uint32_t z) {
        ctu.predMode()[z] = int8_t(predMode);
        // Only unset units get 2Nx2N, so a PartMode written earlier by fillPartMode survives.
        if (ctu.partSize()[z] == PART_NOT_SET)
            ctu.partSize()[z] = PART_2Nx2N;
        ctu.interDir()[z] = uint8_t(dir);
        // Bit 1 of dir selects list 0 and bit 2 list 1; with dir 2 the list-0 entry is written as
        // a default MotionEntry whatever l0 holds.
        const MotionEntry entries[2] = { (dir & 1) ? l0 : MotionEntry(), (dir & 2) ? l1 : MotionEntry() };
        for (int list = 0; list < 2; ++list) {
            ctu.motion(list).mv()[z] = entries[list].mv;
            ctu.motion(list).refIdx()[z] = int8_t(entries[list].refIdx);
        }
    });
}

void MotionScene::fillPartMode(TComPic& pic, int x, int y, int w, int h, int partMode)
{
    forEachUnit(pic, x, y, w, h, [&](TComDataCU& ctu, uint32_t z) { ctu.partSize()[z] = int8_t(partMode); });
}

TComDataCU& MotionScene::attachCu(int x, int y, int size, int partMode)
{
    uint32_t first = 0;
    TComDataCU* ctu = nullptr;
    // Visits exactly one 4x4 unit, the CU's top-left, to learn its CTU and z-scan index.
    forEachUnit(*current, x, y, 4, 4, [&](TComDataCU& c, uint32_t z) {
        ctu = &c;
        first = z;
    });
    uint32_t depth = 0;
    // Depth is the number of halvings of 32 needed to reach the size: 16 gives 1 and 8 gives 2.
    while ((kCtuSize >> depth) > size)
        ++depth;
    ctu->setPredMode(MODE_INTER, first, depth);
    ctu->setPartSize(partMode, first, depth);
    ctu->setSize(size, size, first, depth);
    ctu->setCuDepth(int(depth), first);
    // The view is rebuilt at the CU's unit count and attached for both lists, so references from
    // earlier calls no longer describe the new CU.
    view.create(CHROMA_420, ctu->cuUnitsAtDepth(depth), uint32_t(size), uint32_t(size), true, 4);
    view.attachInterView(*ctu, first, 0);
    view.attachInterView(*ctu, first, 1);
    return view;
}

// Reads the view's geometry, so it is meaningful only after attachCu.
uint32_t MotionScene::puFirstUnit(uint32_t puIdx) const { return view.puGeometry(puIdx).offset; }

MergeList mergeCandidates(const TComDataCU& cu, uint32_t puFirstUnit, uint32_t puIdx, int wantedIndex)
{
    MergeList list;
    getInterMergeCandidates(cu, puFirstUnit, puIdx, list.entries, list.dirs, list.count, wantedIndex);
    return list;
}

// Compares only vector and reference index, which is all the tests check.
bool sameEntry(const MotionEntry& a, const MotionEntry& b) { return a.mv == b.mv && a.refIdx == b.refIdx; }
