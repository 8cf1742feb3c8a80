// AMVP candidate lists over hand-filled neighbours: unscaled and scaled
// left and above candidates, the rule that blocks scaled above candidates,
// pruning, padding, and the predictor picked by the PU's mvp index.
#include <gtest/gtest.h>

#include <vector>

#include "MotionScene.h"

namespace {

// B slice of POC 8: list 0 = POCs (4, 0), list 1 = POCs (16, 4). The CU is
// 8x8 at (48, 32); A0 (47, 40), A1 (47, 39), B0 (56, 31), B1 (55, 31),
// B2 (47, 31) can all be available.
enum Pos { A0, A1, B0, B1, B2 };
// Sample positions of the five neighbours, indexed by Pos: A0 is one sample left of and below the
// CU's bottom-left corner (47, 40), A1 sits beside its bottom row, B0 is above and right of its
// top-right corner, B1 is above its last column, and B2 is above-left of its top-left corner.
const int kX[] = { 47, 47, 56, 55, 47 };
const int kY[] = { 40, 39, 31, 31, 31 };

// One neighbour's motion. In these cases dir 1 goes with an l0 entry and dir 2 with an l1 entry,
// and the unused side is given kNone.
struct Fill {
    Pos pos;
    int dir;
    MotionEntry l0, l1;
};

// The constructor only sets up pictures and lists. Tests call initCtus themselves, after any
// long-term marks have been put on the slice.
struct AmvpScene : MotionScene {
    AmvpScene()
    {
        TComPic& p4 = addPicture(4);
        TComPic& p0 = addPicture(0);
        TComPic& p16 = addPicture(16);
        TComSlice& s = sliceOf(*current);
        s.sliceType = B_SLICE;
        // With these lists, list-0 refIdx 0 and 1 mean POCs 4 and 0, and list-1 refIdx 0 and 1
        // mean POCs 16 and 4. So list-1 refIdx 1 and list-0 refIdx 0 share POC 4, which several
        // cases rely on.
        setList(s, REF_PIC_LIST_0, { &p4, &p0 });
        setList(s, REF_PIC_LIST_1, { &p16, &p4 });
    }
    void fill(const std::vector<Fill>& fills)
    {
        // Each fill writes 4 x 4 of motion at the neighbour's sample position.
        for (const Fill& f : fills)
            fillMotion(*current, kX[f.pos], kY[f.pos], 4, 4, f.dir, f.l0, f.l1);
    }
};

const MotionEntry kNone;

} // namespace

TEST(Amvp, SpatialCandidates)
{
    struct Case {
        const char* what;
        std::vector<Fill> fills;
        RefPicList list;
        int refIdx;
        std::vector<std::pair<RefPicList, int>> longTerm; // marked long-term in the current slice
        MotionVector first, second;
    };
    // In the scaled cases the vector becomes mv x factor / 256 with the magnitude rounded: 10 x
    // 128 = 1280 gives 5, -7 x 128 = -896 gives -3, and 8 x -128 = -1024 gives -4.
    const Case cases[] = {
        { "identical left and above vectors leave one",
            { { A1, 1, entry(3, 4, 0), kNone }, { B1, 1, entry(3, 4, 0), kNone } }, REF_PIC_LIST_0, 0, {},
            MotionVector(3, 4), MotionVector(0, 0) },
        { "distinct left and above", { { A1, 1, entry(3, 4, 0), kNone }, { B1, 1, entry(5, 6, 0), kNone } },
            REF_PIC_LIST_0, 0, {}, MotionVector(3, 4), MotionVector(5, 6) },
        { "A0 before A1", { { A0, 1, entry(1, 1, 0), kNone }, { A1, 1, entry(2, 2, 0), kNone } },
            REF_PIC_LIST_0, 0, {}, MotionVector(1, 1), MotionVector(0, 0) },
        { "B0 before B1 before B2",
            { { B2, 1, entry(3, 3, 0), kNone }, { B1, 1, entry(2, 2, 0), kNone },
                { B0, 1, entry(1, 1, 0), kNone }, { A1, 1, entry(9, 9, 0), kNone } },
            REF_PIC_LIST_0, 0, {}, MotionVector(9, 9), MotionVector(1, 1) },
        // A0 would need scaling; A1's list 1 points at the target's POC.
        { "other list with the target's POC before any scaled one",
            { { A0, 1, entry(10, -7, 1), kNone }, { A1, 2, kNone, entry(7, 1, 1) } }, REF_PIC_LIST_0, 0, {},
            MotionVector(7, 1), MotionVector(0, 0) },
        // Neighbour to POC 0, target POC 4: tb 4, td 8, factor 128.
        { "scaled left", { { A1, 1, entry(10, -7, 1), kNone } }, REF_PIC_LIST_0, 0, {}, MotionVector(5, -3),
            MotionVector(0, 0) },
        { "unscaled A1 preferred over scalable A0",
            { { A0, 1, entry(10, -7, 1), kNone }, { A1, 1, entry(2, 2, 0), kNone } }, REF_PIC_LIST_0, 0, {},
            MotionVector(2, 2), MotionVector(0, 0) },
        { "scaled above without left inter neighbours", { { B1, 1, entry(10, -7, 1), kNone } },
            REF_PIC_LIST_0, 0, {}, MotionVector(5, -3), MotionVector(0, 0) },
        { "unscaled above first, then a scaled above vector",
            { { B0, 1, entry(10, -7, 1), kNone }, { B1, 1, entry(2, 2, 0), kNone } }, REF_PIC_LIST_0, 0, {},
            MotionVector(2, 2), MotionVector(5, -3) },
        // A1 is inter but its only reference (POC 0) is long-term: no left
        // candidate, and no scaled above one either.
        { "inter left neighbour blocks scaled above",
            { { A1, 1, entry(1, 1, 1), kNone }, { B1, 2, kNone, entry(8, 8, 0) } }, REF_PIC_LIST_0, 0,
            { { REF_PIC_LIST_0, 1 } }, MotionVector(0, 0), MotionVector(0, 0) },
        // Same above neighbour without A1: tb 4, td -8, factor -128.
        { "scaled above from list 1", { { B1, 2, kNone, entry(8, 8, 0) } }, REF_PIC_LIST_0, 0, {},
            MotionVector(-4, -4), MotionVector(0, 0) },
        { "long-term target takes a long-term neighbour vector as is", { { A1, 2, kNone, entry(10, -7, 1) } },
            REF_PIC_LIST_0, 1, { { REF_PIC_LIST_0, 1 }, { REF_PIC_LIST_1, 1 } }, MotionVector(10, -7),
            MotionVector(0, 0) },
        { "target list 1, neighbour list 0 with that POC", { { B1, 1, entry(6, 6, 0), kNone } },
            REF_PIC_LIST_1, 1, {}, MotionVector(6, 6), MotionVector(0, 0) },
        { "no neighbour", {}, REF_PIC_LIST_0, 0, {}, MotionVector(0, 0), MotionVector(0, 0) },
    };
    for (const Case& c : cases) {
        AmvpScene scene;
        TComSlice& s = MotionScene::sliceOf(*scene.current);
        // Long-term marks go on the slice before initCtus and the fills, the order every case
        // follows.
        for (const auto& lt : c.longTerm)
            s.isUsedAsLongTerm[lt.first][lt.second] = true;
        scene.initCtus();
        scene.fill(c.fills);
        const TComDataCU& cu = scene.attachCu(48, 32, 8, PART_2Nx2N);
        AmvpCandidates amvp;
        // Target list and refIdx come from the case; the CU is 2Nx2N, so its single PU is the one
        // asked for.
        fillMvpCand(cu, 0, 0, c.list, c.refIdx, amvp);
        // Count is two in every case, even with no neighbour: missing candidates are filled with
        // zero vectors, and a duplicate above vector is dropped before the padding (first case).
        ASSERT_EQ(amvp.count, 2) << c.what;
        EXPECT_EQ(amvp.candidates[0], c.first)
            << c.what << ": " << amvp.candidates[0].hor << "," << amvp.candidates[0].ver;
        EXPECT_EQ(amvp.candidates[1], c.second)
            << c.what << ": " << amvp.candidates[1].hor << "," << amvp.candidates[1].ver;
    }
}

TEST(Amvp, NoCandidatesForAnUnusedList)
{
    AmvpScene scene;
    scene.initCtus();
    scene.fill({ { A1, 1, entry(3, 4, 0), kNone } });
    AmvpCandidates amvp;
    // Count is preset to a nonzero value, so the expectation shows that refIdx -1 resets it to
    // zero rather than leaving it as it was.
    amvp.count = 3;
    fillMvpCand(scene.attachCu(48, 32, 8, PART_2Nx2N), 0, 0, REF_PIC_LIST_0, -1, amvp);
    EXPECT_EQ(amvp.count, 0);
}

TEST(Amvp, PredictorAtThePuMvpIndex)
{
    for (int mvpIdx : { 0, 1 }) {
        AmvpScene scene;
        scene.initCtus();
        scene.fill({ { A1, 1, entry(3, 4, 0), kNone }, { B1, 1, entry(5, 6, 0), kNone } });
        TComDataCU& cu = scene.attachCu(48, 32, 8, PART_2Nx2N);
        // amvpPredictor reads the PU's list-0 refIdx and mvp index from the CU, so both are set
        // here. Index 0 picks A1's (3, 4) and index 1 picks B1's (5, 6).
        cu.motion(0).refIdx()[0] = 0;
        cu.mvpIdx(0)[0] = int8_t(mvpIdx);
        EXPECT_EQ(
            amvpPredictor(cu, 0, 0, REF_PIC_LIST_0), mvpIdx == 0 ? MotionVector(3, 4) : MotionVector(5, 6));
    }
}
