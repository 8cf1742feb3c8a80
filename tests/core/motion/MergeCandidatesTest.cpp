// Merge candidate lists built over hand-filled neighbour motion of a small
// picture: spatial order and pruning, early stop, parallel merge regions,
// second PUs, combined bi-predictive and zero candidates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MotionScene.h"

namespace {

// B slice of POC 8: list 0 = (4, 0), list 1 = (16, 4); no temporal candidate.
struct MergeScene : MotionScene {
    // Five merge candidates and no temporal one, so each list below holds spatial, then combined
    // bi-predictive, then zero candidates. Unlike AmvpScene, initCtus runs in the constructor, and
    // tests change the slice afterwards.
    MergeScene()
    {
        TComPic& p4 = addPicture(4);
        TComPic& p0 = addPicture(0);
        TComPic& p16 = addPicture(16);
        TComSlice& s = sliceOf(*current);
        s.sliceType = B_SLICE;
        s.maxNumMergeCand = 5;
        s.enableTMVPFlag = false;
        setList(s, REF_PIC_LIST_0, { &p4, &p0 });
        setList(s, REF_PIC_LIST_1, { &p16, &p4 });
        initCtus();
    }
    // Slice of the current picture, for tests that change its merge count or PPS.
    TComSlice& slice() { return sliceOf(*current); }
};

// Neighbour positions of the 8x8 CU at (48, 32), the top-left CU of the
// top-right quadrant of CTU 3, where all five neighbours can be available.
enum Pos { A0, A1, B0, B1, B2 };
// Same five positions as in the AMVP tests, indexed by Pos.
const int kNeighbourX[] = { 47, 47, 56, 55, 47 };
const int kNeighbourY[] = { 40, 39, 31, 31, 31 };

// Unless given, the list-1 entry is a default MotionEntry and the block is inter. MODE_INTRA puts
// motion on a block that must not become a candidate.
void fillAt(MotionScene& scene, Pos pos, int dir, const MotionEntry& l0,
    const MotionEntry& l1 = MotionEntry(), int predMode = MODE_INTER)
{
    MotionScene::fillMotion(*scene.current, kNeighbourX[pos], kNeighbourY[pos], 4, 4, dir, l0, l1, predMode);
}

// Uni-predicted motion number k (list 0 only).
MotionEntry motionNo(int k) { return entry(k, 2 * k, 0); }

// In a B slice a zero candidate is bi-predictive (dir 3), with a zero vector and the same refIdx
// in both lists. In a P slice it uses list 0 only (dir 1) and leaves list 1 as a default entry.
bool isZeroCandidate(const MergeList& list, int i, int refIdx, bool bSlice)
{
    const MotionEntry zero = entry(0, 0, refIdx);
    return list.dirs[i] == (bSlice ? 3 : 1) && sameEntry(list.entries[i][0], zero)
        && sameEntry(list.entries[i][1], bSlice ? zero : MotionEntry());
}

// Dumps all kMaxMergeCandidates slots for failure messages: the dir, then the vector and refIdx of
// each list.
std::string describe(const MergeList& list)
{
    std::string s;
    for (int i = 0; i < kMaxMergeCandidates; ++i)
        s += "[" + std::to_string(list.dirs[i]) + ": " + std::to_string(list.entries[i][0].mv.hor) + ","
            + std::to_string(list.entries[i][0].mv.ver) + " r" + std::to_string(list.entries[i][0].refIdx)
            + " | " + std::to_string(list.entries[i][1].mv.hor) + ","
            + std::to_string(list.entries[i][1].mv.ver) + " r" + std::to_string(list.entries[i][1].refIdx)
            + "] ";
    return s;
}

} // namespace

TEST(MergeSpatial, OrderAndPruning)
{
    // Per neighbour A1, B1, B0, A0, B2: 0 absent, k > 0 inter with motion k,
    // -k intra carrying motion k. Expected: the motion numbers of the list.
    struct Case {
        const char* what;
        int a1, b1, b0, a0, b2;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "all distinct: B2 not tried once four are present", 1, 2, 3, 4, 5, { 1, 2, 3, 4 } },
        { "B1 equal to A1 is pruned", 1, 1, 3, 4, 5, { 1, 3, 4, 5 } },
        { "B0 pruned against B1 even when B1 itself was pruned", 1, 1, 1, 4, 5, { 1, 4, 5 } },
        { "B0 is not compared with A1", 1, 2, 1, 4, 5, { 1, 2, 1, 4 } },
        { "A0 equal to A1 is pruned", 1, 2, 3, 1, 5, { 1, 2, 3, 5 } },
        { "B2 equal to B1 is pruned", 1, 2, 3, 1, 2, { 1, 2, 3 } },
        { "B2 equal to A1 is pruned", 1, 2, 3, 1, 1, { 1, 2, 3 } },
        { "intra A1 is no candidate and prunes nothing", -1, 1, 3, 4, 5, { 1, 3, 4, 5 } },
        { "only B1 and B2", 0, 2, 0, 0, 5, { 2, 5 } },
        { "no neighbour", 0, 0, 0, 0, 0, {} },
    };
    for (const Case& c : cases) {
        MergeScene scene;
        // Case fields are in derivation order (A1, B1, B0, A0, B2); this array reorders them to
        // match Pos so each can be indexed by position.
        const int ids[] = { c.a0, c.a1, c.b0, c.b1, c.b2 };
        for (int p = A0; p <= B2; ++p)
            if (ids[p] != 0)
                fillAt(scene, Pos(p), 1, motionNo(std::abs(ids[p])), MotionEntry(),
                    ids[p] > 0 ? MODE_INTER : MODE_INTRA);
        const TComDataCU& cu = scene.attachCu(48, 32, 8, PART_2Nx2N);
        const MergeList list = mergeCandidates(cu, 0, 0);
        // Count is always the slice's five. Every neighbour is list-0 only, so no combined
        // candidate can pair a list-0 entry with a list-1 entry, and the remaining slots hold zero
        // candidates.
        EXPECT_EQ(list.count, 5) << c.what;
        const int n = int(c.expected.size());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(list.dirs[i], 1) << c.what << " #" << i;
            EXPECT_TRUE(sameEntry(list.entries[i][0], motionNo(c.expected[i])))
                << c.what << " #" << i << ": " << describe(list);
            EXPECT_EQ(list.entries[i][1].refIdx, -1) << c.what << " #" << i;
        }
        // The candidate after the spatial ones is the first zero candidate.
        EXPECT_TRUE(isZeroCandidate(list, n, 0, true)) << c.what << ": " << describe(list);
    }
}

// B1 repeats A1's list-0 motion but is bi-predicted, so the whole candidate differs and is kept as
// the second one.
TEST(MergeSpatial, SameListZeroEntryWithOtherDirectionIsNotPruned)
{
    MergeScene scene;
    fillAt(scene, A1, 1, motionNo(1));
    fillAt(scene, B1, 3, motionNo(1), entry(9, 9, 0));
    const TComDataCU& cu = scene.attachCu(48, 32, 8, PART_2Nx2N);
    const MergeList list = mergeCandidates(cu, 0, 0);
    EXPECT_EQ(list.dirs[0], 1);
    EXPECT_EQ(list.dirs[1], 3) << describe(list);
    EXPECT_TRUE(sameEntry(list.entries[1][1], entry(9, 9, 0)));
}

// With a wanted index the derivation stops once candidate number wanted exists, so wanted + 1
// slots are filled and the rest keep dir 0 and refIdx -1. For example, wanted 2 derives only A1,
// B1 and B0.
TEST(MergeSpatial, StopsAtTheWantedIndex)
{
    struct Case {
        int wanted;
        int filled; // candidates derived before stopping
    };
    for (const Case c : { Case { 0, 1 }, Case { 2, 3 }, Case { 3, 4 } }) {
        MergeScene scene;
        fillAt(scene, A1, 1, motionNo(1));
        fillAt(scene, B1, 1, motionNo(2));
        fillAt(scene, B0, 1, motionNo(3));
        fillAt(scene, A0, 1, motionNo(4));
        const TComDataCU& cu = scene.attachCu(48, 32, 8, PART_2Nx2N);
        const MergeList list = mergeCandidates(cu, 0, 0, c.wanted);
        for (int i = 0; i < c.filled; ++i)
            EXPECT_TRUE(sameEntry(list.entries[i][0], motionNo(i + 1))) << "wanted " << c.wanted << " #" << i;
        for (int i = c.filled; i < kMaxMergeCandidates; ++i) {
            EXPECT_EQ(list.dirs[i], 0) << "wanted " << c.wanted << " #" << i << ": " << describe(list);
            EXPECT_EQ(list.entries[i][0].refIdx, -1);
            EXPECT_EQ(list.entries[i][1].refIdx, -1);
        }
    }
}

TEST(MergeSpatial, ParallelMergeRegionExcludesNeighboursInTheSameRegion)
{
    // CU 8x8 at (48, 40). With 16x16 regions it shares region (48..63,
    // 32..47) with B1 and B0; A1 and B2 lie in the region to the left.
    struct Case {
        uint32_t log2LevelMinus2;
        std::vector<int> expected;
    };
    // The level is log2LevelMinus2 + 2. At level 2 (4 x 4 regions) nothing is excluded, and A1,
    // B1, B0 and then B2 (A0 is empty) give 1, 2, 3, 5. At level 4, x >> 4 and y >> 4 put the CU
    // (48, 40), B1 (55, 39) and B0 (56, 39) all in region (3, 2), so only A1 and B2, in region (2,
    // 2), remain.
    for (const Case& c : { Case { 0, { 1, 2, 3, 5 } }, Case { 2, { 1, 5 } } }) {
        MergeScene scene;
        // The slice is pointed at a changed copy of the picture's PPS. The copy lives until the
        // end of the iteration, past every use.
        TComPPS pps = scene.current->pps();
        pps.log2ParallelMergeLevelMinus2 = c.log2LevelMinus2;
        scene.slice().pps = &pps;
        MotionScene::fillMotion(*scene.current, 47, 47, 4, 4, 1, motionNo(1)); // A1
        MotionScene::fillMotion(*scene.current, 55, 39, 4, 4, 1, motionNo(2)); // B1
        MotionScene::fillMotion(*scene.current, 56, 39, 4, 4, 1, motionNo(3)); // B0
        MotionScene::fillMotion(*scene.current, 47, 39, 4, 4, 1, motionNo(5)); // B2
        const TComDataCU& cu = scene.attachCu(48, 40, 8, PART_2Nx2N);
        const MergeList list = mergeCandidates(cu, 0, 0);
        const int n = int(c.expected.size());
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(sameEntry(list.entries[i][0], motionNo(c.expected[i])))
                << "level " << c.log2LevelMinus2 + 2 << " #" << i << ": " << describe(list);
        EXPECT_TRUE(isZeroCandidate(list, n, 0, true))
            << "level " << c.log2LevelMinus2 + 2 << ": " << describe(list);
    }
}

TEST(MergeSpatial, SecondPuSkipsTheNeighbourInsideItsCu)
{
    // 16x16 CU at (48, 32) whose PU 0 carries motion 1; fills are sample
    // positions given motion k.
    struct Fill {
        int x, y, k;
    };
    struct Case {
        const char* what;
        int partMode;
        int pu0W, pu0H;
        std::vector<Fill> fills;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // PU 1 (56, 32, 8x16): A1 (55, 47) is in PU 0; B1 (63, 31), B2 (55, 31).
        { "Nx2N", PART_Nx2N, 8, 16, { { 63, 31, 2 }, { 55, 31, 3 } }, { 2, 3 } },
        // PU 1 (48, 40, 16x8): B1 (63, 39) is in PU 0; A1 (47, 47), B2 (47, 39).
        { "2NxN", PART_2NxN, 16, 8, { { 47, 47, 4 }, { 47, 39, 5 } }, { 4, 5 } },
        // PU 1 (48, 36, 16x12): B1 (63, 35) is in PU 0; A1 (47, 47), B2 (47, 35).
        { "2NxnU", PART_2NxnU, 16, 4, { { 47, 47, 4 }, { 47, 35, 5 } }, { 4, 5 } },
    };
    for (const Case& c : cases) {
        MergeScene scene;
        const TComDataCU& cu = scene.attachCu(48, 32, 16, c.partMode);
        // PU 0's motion is written over its area after the CU is attached. So the neighbour inside
        // the CU carries motion 1, and motion 1 would head the list if that neighbour were not
        // skipped.
        MotionScene::fillMotion(*scene.current, 48, 32, c.pu0W, c.pu0H, 1, motionNo(1));
        for (const Fill& f : c.fills)
            MotionScene::fillMotion(*scene.current, f.x, f.y, 4, 4, 1, motionNo(f.k));
        // Only the A1 or B1 that lies in PU 0 is skipped; PU 1's other neighbours still count, as
        // the expected lists show.
        const MergeList list = mergeCandidates(cu, scene.puFirstUnit(1), 1);
        const int n = int(c.expected.size());
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(sameEntry(list.entries[i][0], motionNo(c.expected[i])))
                << c.what << " #" << i << ": " << describe(list);
        EXPECT_TRUE(isZeroCandidate(list, n, 0, true)) << c.what << ": " << describe(list);
    }
}

TEST(MergeCombined, PairsOfListZeroAndListOneCandidates)
{
    // A1 and B1 only; list 0 = POCs (4, 0), list 1 = POCs (16, 4).
    struct Case {
        const char* what;
        int dirA;
        MotionEntry a0, a1;
        int dirB;
        MotionEntry b0, b1;
        // Expected combined candidates as (list-0 entry, list-1 entry).
        std::vector<std::pair<MotionEntry, MotionEntry>> combined;
    };
    const MotionEntry none;
    // Combined candidates pair list 0 of one candidate with list 1 of the other, first (A1, B1)
    // then (B1, A1). A pair is dropped when both halves name the same picture with the same
    // vector: list-0 refIdx 0 and list-1 refIdx 1 are both POC 4. In the last case A1's (1, 0) and
    // B1's (4, 0) both point at POC 4 but differ, so that pair is kept; then B1's list 0 (POC 0)
    // joins A1's list 1 (POC 16).
    const Case cases[] = {
        { "list 0 of A1 with list 1 of B1", 1, entry(1, 1, 0), none, 2, none, entry(2, 2, 0),
            { { entry(1, 1, 0), entry(2, 2, 0) } } },
        { "same picture and vector is discarded", 1, entry(5, 5, 0), none, 2, none, entry(5, 5, 1), {} },
        { "same picture, other vector is kept", 1, entry(5, 5, 0), none, 2, none, entry(5, 6, 1),
            { { entry(5, 5, 0), entry(5, 6, 1) } } },
        { "other picture, same vector is kept", 1, entry(5, 5, 0), none, 2, none, entry(5, 5, 0),
            { { entry(5, 5, 0), entry(5, 5, 0) } } },
        { "two bi-predicted candidates give both crossings", 3, entry(1, 0, 0), entry(2, 0, 0), 3,
            entry(3, 0, 1), entry(4, 0, 1),
            { { entry(1, 0, 0), entry(4, 0, 1) }, { entry(3, 0, 1), entry(2, 0, 0) } } },
    };
    for (const Case& c : cases) {
        MergeScene scene;
        fillAt(scene, A1, c.dirA, c.a0, c.a1);
        fillAt(scene, B1, c.dirB, c.b0, c.b1);
        const TComDataCU& cu = scene.attachCu(48, 32, 8, PART_2Nx2N);
        const MergeList list = mergeCandidates(cu, 0, 0);
        EXPECT_EQ(list.dirs[0], c.dirA) << c.what;
        EXPECT_EQ(list.dirs[1], c.dirB) << c.what;
        // Combined candidates start at slot 2, after the two spatial ones, and the zero candidates
        // follow them.
        int i = 2;
        for (const auto& pair : c.combined) {
            EXPECT_EQ(list.dirs[i], 3) << c.what << " #" << i;
            EXPECT_TRUE(sameEntry(list.entries[i][0], pair.first))
                << c.what << " #" << i << ": " << describe(list);
            EXPECT_TRUE(sameEntry(list.entries[i][1], pair.second))
                << c.what << " #" << i << ": " << describe(list);
            ++i;
        }
        EXPECT_TRUE(isZeroCandidate(list, i, 0, true)) << c.what << ": " << describe(list);
    }
}

TEST(MergeZero, ReferenceIndicesCycleThroughTheShorterList)
{
    struct Case {
        const char* what;
        SliceType type;
        int refs0, refs1;
        int maxCand;
        std::vector<int> refIdx;
    };
    // A CU at the picture's top-left corner has no neighbours, so every candidate is a zero one.
    // Their refIdx counts up to the number of references (list 0 alone in a P slice, the shorter
    // list in a B slice) and then stays 0. Three references give 0, 1, 2, 0, 0; lists of 3 and 2
    // give 0, 1, 0, 0, 0.
    const Case cases[] = {
        { "P slice with three references", P_SLICE, 3, 0, 5, { 0, 1, 2, 0, 0 } },
        { "B slice, list 1 shorter", B_SLICE, 3, 2, 5, { 0, 1, 0, 0, 0 } },
        { "B slice, list 0 shorter", B_SLICE, 1, 4, 5, { 0, 0, 0, 0, 0 } },
        { "B slice, three candidates allowed", B_SLICE, 4, 4, 3, { 0, 1, 2 } },
    };
    for (const Case& c : cases) {
        MotionScene scene;
        TComPic* refs[4]
            = { &scene.addPicture(0), &scene.addPicture(2), &scene.addPicture(4), &scene.addPicture(6) };
        TComSlice& s = MotionScene::sliceOf(*scene.current);
        s.sliceType = c.type;
        s.maxNumMergeCand = c.maxCand;
        // A bare MotionScene with its lists written directly, since their lengths here range from
        // zero to four.
        for (int list = 0; list < 2; ++list) {
            const int n = list == 0 ? c.refs0 : c.refs1;
            for (int i = 0; i < n; ++i) {
                s.refPicList[list][i] = refs[i];
                s.refPOCList[list][i] = refs[i]->poc();
            }
            s.numRefIdx[list] = n;
        }
        scene.initCtus();
        const TComDataCU& cu = scene.attachCu(0, 0, 16, PART_2Nx2N);
        const MergeList list = mergeCandidates(cu, 0, 0);
        EXPECT_EQ(list.count, c.maxCand) << c.what;
        for (int i = 0; i < int(c.refIdx.size()); ++i)
            EXPECT_TRUE(isZeroCandidate(list, i, c.refIdx[i], c.type == B_SLICE))
                << c.what << " #" << i << ": " << describe(list);
    }
}

TEST(MergeRobustness, OutOfRangeCandidateCountAndUnattachedView)
{
    MergeScene scene;
    // A count above kMaxMergeCandidates is clamped to it, and zero still yields one candidate, a
    // zero one.
    scene.slice().maxNumMergeCand = 9;
    const TComDataCU& cu = scene.attachCu(0, 0, 16, PART_2Nx2N);
    EXPECT_EQ(mergeCandidates(cu, 0, 0).count, kMaxMergeCandidates);
    scene.slice().maxNumMergeCand = 0;
    const MergeList one = mergeCandidates(cu, 0, 0);
    EXPECT_EQ(one.count, 1);
    EXPECT_TRUE(isZeroCandidate(one, 0, 0, true));

    // A CU created but never attached to a picture gets an empty list: count 0 and no direction in
    // slot 0.
    TComDataCU unattached;
    unattached.create(CHROMA_420, 16, 16, 16, true, 4);
    const MergeList none = mergeCandidates(unattached, 0, 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.dirs[0], 0);
}

TEST(SpatialNeighbours, AnotherSliceGivesNoMergeOrAmvpCandidate)
{
    // CTU 3 starts a second slice; the CU at (32, 32) has A1 in CTU 2 and B1,
    // B2 in CTUs 1 and 0.
    for (bool secondSlice : { false, true }) {
        // The CU at (32, 32) lies in CTU 3, and its A1, B1 and B2 lie in CTUs 2, 1 and 0, all
        // before the slice start of 3. So in the second-slice case none is available: merge starts
        // with a zero candidate and AMVP with a zero vector.
        MergeScene scene;
        if (secondSlice) {
            TComSlice* next = scene.current->allocateNewSlice();
            next->addresses.sliceStart = 3;
            scene.current->setCurrentSliceIdx(1);
            // CTU 3 is initialised again after the slice switch, before any motion or CU is
            // placed.
            scene.current->getCtu(3)->initForCtu(scene.current, 3);
        }
        MotionScene::fillMotion(*scene.current, 31, 39, 4, 4, 1, motionNo(1)); // A1
        MotionScene::fillMotion(*scene.current, 39, 31, 4, 4, 1, motionNo(2)); // B1
        MotionScene::fillMotion(*scene.current, 31, 31, 4, 4, 1, motionNo(3)); // B2
        const TComDataCU& cu = scene.attachCu(32, 32, 8, PART_2Nx2N);
        const MergeList merge = mergeCandidates(cu, 0, 0);
        AmvpCandidates amvp;
        fillMvpCand(cu, 0, 0, REF_PIC_LIST_0, 0, amvp);
        if (secondSlice) {
            EXPECT_TRUE(isZeroCandidate(merge, 0, 0, true)) << describe(merge);
            EXPECT_EQ(amvp.candidates[0], MotionVector(0, 0));
        } else {
            EXPECT_TRUE(sameEntry(merge.entries[0][0], motionNo(1))) << describe(merge);
            EXPECT_TRUE(sameEntry(merge.entries[1][0], motionNo(2))) << describe(merge);
            EXPECT_TRUE(sameEntry(merge.entries[2][0], motionNo(3))) << describe(merge);
            // motionNo uses list-0 refIdx 0 (POC 4), the same as the AMVP target, so A1 and B1
            // enter unscaled as (1, 2) and (2, 4).
            EXPECT_EQ(amvp.candidates[0], motionNo(1).mv);
            EXPECT_EQ(amvp.candidates[1], motionNo(2).mv);
        }
        // AMVP count is two in both cases, padded with zero vectors when neighbours are missing.
        EXPECT_EQ(amvp.count, 2);
    }
}
