// Temporal candidates: which collocated block is used (below-right or
// centre), when none is found, and the collocated list, long-term and
// scaling rules of the collocated vector.
#include <gtest/gtest.h>

#include "MotionScene.h"

namespace {

// Every 16x16 block (bx, by) of a picture inter with list-0 vector
// (bx + 1, by + 2), reference index 0.
void fillBlocks(TComPic& pic)
{
    for (int by = 0; by < 64; by += 16)
        for (int bx = 0; bx < 64; bx += 16)
            MotionScene::fillMotion(pic, bx, by, 16, 16, 1, entry(bx + 1, by + 2, 0));
}

} // namespace

TEST(TemporalMerge, BelowRightOrCentreBlock)
{
    // P slice of POC 8 with list 0 = (4); the collocated picture POC 4
    // refers to POC 0, so distances are equal and vectors are unscaled.
    // Scatter gives every unit but the first of the listed blocks another
    // vector, as an uncompressed field would have.
    enum Change { None, Intra, PartNotSet, Scatter };
    struct Case {
        const char* what;
        int x, y, size; // CU
        Change change; // applied to the blocks listed
        std::vector<std::pair<int, int>> changed;
        bool found;
        MotionVector expected;
    };
    const Case cases[] = {
        { "below-right inside the CTU", 0, 0, 16, None, {}, true, MotionVector(17, 18) },
        { "below-right in the next CTU row: centre", 16, 16, 16, None, {}, true, MotionVector(17, 18) },
        { "below-right in the CTU to the right", 16, 0, 16, None, {}, true, MotionVector(33, 18) },
        { "below-right outside the picture: centre", 48, 0, 16, None, {}, true, MotionVector(49, 2) },
        { "below-right below the picture: centre", 32, 48, 16, None, {}, true, MotionVector(33, 50) },
        { "intra below-right block: centre", 0, 0, 16, Intra, { { 16, 16 } }, true, MotionVector(1, 2) },
        { "unset PartMode below-right: centre", 0, 0, 16, PartNotSet, { { 16, 16 } }, true,
            MotionVector(1, 2) },
        { "both blocks outside the coded area", 0, 0, 16, PartNotSet, { { 16, 16 }, { 0, 0 } }, false, {} },
        { "both blocks intra", 0, 0, 16, Intra, { { 16, 16 }, { 0, 0 } }, false, {} },
        // 8x8 CU at (16, 0): below-right (24, 8) and centre (20, 4) both
        // read the block at (16, 0).
        { "positions taken on the 16x16 grid", 16, 0, 8, Scatter, { { 16, 0 } }, true, MotionVector(17, 2) },
    };
    for (const Case& c : cases) {
        MotionScene scene;
        TComPic& p4 = scene.addPicture(4);
        TComSlice& s = MotionScene::sliceOf(*scene.current);
        s.sliceType = P_SLICE;
        s.enableTMVPFlag = true;
        s.maxNumMergeCand = 2;
        MotionScene::setList(s, REF_PIC_LIST_0, { &p4 });
        MotionScene::setListPocs(MotionScene::sliceOf(p4), REF_PIC_LIST_0, { 0 });
        scene.initCtus();
        fillBlocks(p4);
        for (const auto& block : c.changed) {
            if (c.change == Intra)
                MotionScene::fillMotion(
                    p4, block.first, block.second, 16, 16, 1, entry(99, 99, 0), {}, MODE_INTRA);
            else if (c.change == Scatter)
                for (int u = 1; u < 16; ++u)
                    MotionScene::fillMotion(
                        p4, block.first + 4 * (u % 4), block.second + 4 * (u / 4), 4, 4, 1, entry(99, u, 0));
            else
                MotionScene::fillPartMode(p4, block.first, block.second, 16, 16, PART_NOT_SET);
        }
        const TComDataCU& cu = scene.attachCu(c.x, c.y, c.size, PART_2Nx2N);
        const MergeList list = mergeCandidates(cu, 0, 0);
        ASSERT_EQ(list.count, 2) << c.what;
        if (c.found) {
            EXPECT_EQ(list.dirs[0], 1) << c.what;
            EXPECT_TRUE(sameEntry(list.entries[0][0], MotionEntry { c.expected, 0 }))
                << c.what << ": " << list.entries[0][0].mv.hor << "," << list.entries[0][0].mv.ver;
            EXPECT_EQ(list.entries[0][1].refIdx, -1) << c.what;
        } else {
            // Straight to the zero candidates.
            EXPECT_TRUE(sameEntry(list.entries[0][0], entry(0, 0, 0))) << c.what;
            EXPECT_TRUE(sameEntry(list.entries[1][0], entry(0, 0, 0))) << c.what;
        }
    }
}

TEST(TemporalMerge, DisabledFlagGivesNoCandidate)
{
    MotionScene scene;
    TComPic& p4 = scene.addPicture(4);
    TComSlice& s = MotionScene::sliceOf(*scene.current);
    s.sliceType = P_SLICE;
    s.enableTMVPFlag = false;
    MotionScene::setList(s, REF_PIC_LIST_0, { &p4 });
    MotionScene::setListPocs(MotionScene::sliceOf(p4), REF_PIC_LIST_0, { 0 });
    scene.initCtus();
    fillBlocks(p4);
    const MergeList list = mergeCandidates(scene.attachCu(0, 0, 16, PART_2Nx2N), 0, 0);
    EXPECT_TRUE(sameEntry(list.entries[0][0], entry(0, 0, 0)));
}

namespace {

// B slice of POC 8: list 0 = (4), list 1 = (16). Picture 16 has at its
// first block list 0 -> POC 4 vector (16, -8) and list 1 -> POC 0 vector
// (32, 12); picture 4 has list 0 -> POC 0 vector (4, 4).
struct CollocatedScene : MotionScene {
    CollocatedScene()
        : p4(addPicture(4))
        , p16(addPicture(16))
    {
        TComSlice& s = sliceOf(*current);
        s.sliceType = B_SLICE;
        s.enableTMVPFlag = true;
        s.colFromL0Flag = false;
        s.colRefIdx = 0;
        setList(s, REF_PIC_LIST_0, { &p4 });
        setList(s, REF_PIC_LIST_1, { &p16 });
        setListPocs(sliceOf(p16), REF_PIC_LIST_0, { 4 });
        setListPocs(sliceOf(p16), REF_PIC_LIST_1, { 0 });
        setListPocs(sliceOf(p4), REF_PIC_LIST_0, { 0 });
    }
    TComPic& p4;
    TComPic& p16;
};

} // namespace

TEST(CollocatedVector, ListChoiceLongTermAndScaling)
{
    struct Case {
        const char* what;
        SliceType type;
        bool colFromL0;
        bool lowDelay;
        RefPicList target;
        bool targetLongTerm, colLongTerm; // list 0 entry 0 of the current / collocated slice
        bool colUsesList0;
        bool found;
        MotionVector expected;
    };
    const Case cases[] = {
        // colPic 16, its list 0 (N = collocated_from_l0_flag = 0): tb 4, td 12 -> 85.
        { "scaled from list 0 of picture 16", B_SLICE, false, false, REF_PIC_LIST_0, false, false, true, true,
            MotionVector(5, -3) },
        // tb -8, td 12: factor -171.
        { "target in list 1, same collocated list", B_SLICE, false, false, REF_PIC_LIST_1, false, false, true,
            true, MotionVector(-11, 5) },
        // Low delay: the target's list (1): tb -8, td 16 -> -128.
        { "low delay takes the target's list", B_SLICE, false, true, REF_PIC_LIST_1, false, false, true, true,
            MotionVector(-16, -6) },
        // Block without list 0: list 1, tb 4, td 16 -> 64.
        { "falls back to the other list", B_SLICE, false, false, REF_PIC_LIST_0, false, false, false, true,
            MotionVector(8, 3) },
        { "long-term target, short-term collocated reference", B_SLICE, false, false, REF_PIC_LIST_0, true,
            false, true, false, {} },
        { "short-term target, long-term collocated reference", B_SLICE, false, false, REF_PIC_LIST_0, false,
            true, true, false, {} },
        { "both long-term: vector as is", B_SLICE, false, false, REF_PIC_LIST_0, true, true, true, true,
            MotionVector(16, -8) },
        // colPic 4 from list 0; list N = 1 is unused there, list 0 has equal distance 4.
        { "collocated picture from list 0", B_SLICE, true, false, REF_PIC_LIST_0, false, false, true, true,
            MotionVector(4, 4) },
        { "P slice always takes list 0", P_SLICE, false, false, REF_PIC_LIST_0, false, false, true, true,
            MotionVector(4, 4) },
    };
    for (const Case& c : cases) {
        CollocatedScene scene;
        TComSlice& s = MotionScene::sliceOf(*scene.current);
        s.sliceType = c.type;
        s.colFromL0Flag = c.colFromL0;
        s.checkLDC = c.lowDelay;
        s.isUsedAsLongTerm[0][0] = c.targetLongTerm;
        MotionScene::sliceOf(scene.p16).isUsedAsLongTerm[0][0] = c.colLongTerm;
        scene.initCtus();
        if (c.colUsesList0)
            MotionScene::fillMotion(scene.p16, 0, 0, 16, 16, 3, entry(16, -8, 0), entry(32, 12, 0));
        else
            MotionScene::fillMotion(scene.p16, 0, 0, 16, 16, 2, MotionEntry(), entry(32, 12, 0));
        MotionScene::fillMotion(scene.p4, 0, 0, 16, 16, 1, entry(4, 4, 0));
        const TComDataCU& cu = scene.attachCu(0, 0, 16, PART_2Nx2N);
        MotionVector mv(77, 77);
        EXPECT_EQ(getColMVP(cu, c.target, 0, 0, 0, mv), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(mv.hor, c.expected.hor) << c.what;
            EXPECT_EQ(mv.ver, c.expected.ver) << c.what;
        }
    }
}

TEST(CollocatedVector, InvalidIndicesFindNothing)
{
    CollocatedScene scene;
    scene.initCtus();
    MotionScene::fillMotion(scene.p16, 0, 0, 16, 16, 1, entry(16, -8, 0));
    const TComDataCU& cu = scene.attachCu(0, 0, 16, PART_2Nx2N);
    MotionVector mv;
    EXPECT_FALSE(getColMVP(cu, REF_PIC_LIST_0, 0, 0, 17, mv));
    EXPECT_FALSE(getColMVP(cu, REF_PIC_LIST_0, 0, 9999, 0, mv));
    EXPECT_FALSE(getColMVP(cu, REF_PIC_LIST_0, 4, 0, 0, mv)); // no such CTU
    MotionScene::sliceOf(*scene.current).colRefIdx = 5; // no picture there
    EXPECT_FALSE(getColMVP(cu, REF_PIC_LIST_0, 0, 0, 0, mv));
    MotionScene::sliceOf(*scene.current).colRefIdx = 1000;
    EXPECT_FALSE(getColMVP(cu, REF_PIC_LIST_0, 0, 0, 0, mv));
}

TEST(TemporalMerge, BiPredictedCandidateTakesReferenceZeroOfBothLists)
{
    // B slice, low delay. A long-term list-1 target against the collocated
    // block's short-term list-1 reference leaves list 1 out of the candidate.
    struct Case {
        bool list1TargetLongTerm;
        int dir;
    };
    for (const Case c : { Case { false, 3 }, Case { true, 1 } }) {
        CollocatedScene scene;
        TComSlice& s = MotionScene::sliceOf(*scene.current);
        s.isUsedAsLongTerm[1][0] = c.list1TargetLongTerm;
        s.checkLDC = true;
        scene.initCtus();
        // Below-right of the 16x16 CU at (0, 0): block (16, 16).
        MotionScene::fillMotion(scene.p16, 16, 16, 16, 16, 3, entry(16, -8, 0), entry(32, 12, 0));
        const MergeList list = mergeCandidates(scene.attachCu(0, 0, 16, PART_2Nx2N), 0, 0);
        EXPECT_EQ(list.dirs[0], c.dir);
        // Low delay: list 0 from list 0 (tb 4, td 12 -> 85); list 1 from list 1 (tb -8, td 16 -> -128).
        EXPECT_TRUE(sameEntry(list.entries[0][0], entry(5, -3, 0)));
        if (c.dir == 3)
            EXPECT_TRUE(sameEntry(list.entries[0][1], entry(-16, -6, 0)));
        else
            EXPECT_EQ(list.entries[0][1].refIdx, -1);
    }
}

TEST(TemporalAmvp, CollocatedVectorJoinsTheSpatialOnes)
{
    // P slice, list 0 = (4); collocated picture 4 refers to POC 0 (equal distances).
    struct Case {
        const char* what;
        bool leftNeighbour;
        MotionVector first, second;
    };
    const Case cases[] = {
        { "no spatial candidate", false, MotionVector(17, 18), MotionVector(0, 0) },
        { "after the left candidate", true, MotionVector(-3, 7), MotionVector(17, 18) },
    };
    for (const Case& c : cases) {
        MotionScene scene;
        TComPic& p4 = scene.addPicture(4);
        TComSlice& s = MotionScene::sliceOf(*scene.current);
        s.sliceType = P_SLICE;
        s.enableTMVPFlag = true;
        MotionScene::setList(s, REF_PIC_LIST_0, { &p4 });
        MotionScene::setListPocs(MotionScene::sliceOf(p4), REF_PIC_LIST_0, { 0 });
        scene.initCtus();
        fillBlocks(p4);
        if (c.leftNeighbour)
            MotionScene::fillMotion(*scene.current, 12, 16, 4, 16, 1, entry(-3, 7, 0));
        // CU 16x16 at (16, 16): below-right (32, 32) lies in the next CTU row,
        // so the centre block (16, 16) is used.
        const TComDataCU& cu = scene.attachCu(16, 16, 16, PART_2Nx2N);
        AmvpCandidates amvp;
        fillMvpCand(cu, 0, 0, REF_PIC_LIST_0, 0, amvp);
        ASSERT_EQ(amvp.count, 2) << c.what;
        EXPECT_EQ(amvp.candidates[0], c.first) << c.what;
        EXPECT_EQ(amvp.candidates[1], c.second) << c.what;
    }
}
