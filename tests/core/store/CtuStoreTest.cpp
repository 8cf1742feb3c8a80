// CTU initialisation, views, region setters and capture arrays.
#include <gtest/gtest.h>

#include <cstring>

#include "StoreFixture.h"

namespace {

// Collects every 8-bit per-unit capture array so tests can fill or check them in one loop: 11 per
// CU, 3 for each of 4 luma slots and 3 for each of the 2 x 2 motion-difference pairs, 35 pointers
// in all.
std::vector<uint8_t*> byteCaptures(const SyntaxCaptures& c)
{
    std::vector<uint8_t*> arrays = {c.se_cu_transquant_bypass_flag, c.se_cu_skip_flag, c.se_pred_mode_flag,
                                    c.se_part_mode, c.se_pcm_flag, c.se_intra_chroma_pred_mode, c.se_rqt_root_cbf,
                                    c.se_cu_qp_delta_abs, c.se_cu_qp_sign_flag, c.se_cu_chroma_qp_offset_flag,
                                    c.se_cu_chroma_qp_offset_idx};
    for (int i = 0; i < 4; ++i) {
        arrays.push_back(c.se_prev_intra_luma_pred_flag[i]);
        arrays.push_back(c.se_mpm_idx[i]);
        arrays.push_back(c.se_rem_intra_luma_pred_mode[i]);
    }
    for (int l = 0; l < 2; ++l) {
        for (int k = 0; k < 2; ++k) {
            arrays.push_back(c.se_abs_mvd_greater0_flag[l][k]);
            arrays.push_back(c.se_abs_mvd_greater1_flag[l][k]);
            arrays.push_back(c.se_mvd_sign_flag[l][k]);
        }
    }
    return arrays;
}

// The 32-bit capture arrays, one for each of the 2 x 2 index pairs.
std::vector<uint32_t*> wordCaptures(const SyntaxCaptures& c)
{
    return {c.se_abs_mvd_minus2[0][0], c.se_abs_mvd_minus2[0][1], c.se_abs_mvd_minus2[1][0],
            c.se_abs_mvd_minus2[1][1]};
}

// Every per-unit array of a CTU filled with non-initial values.
void scribble(TComDataCU& cu)
{
    // Writes a value other than the initial one into each array that initForCtu resets, so a reset
    // that skips an array leaves a visible mark.
    const uint32_t n = cu.partCount();
    for (uint8_t* a : byteCaptures(cu.captures()))
        std::memset(a, 0xAB, n);
    for (uint32_t* a : wordCaptures(cu.captures()))
        std::fill(a, a + n, 0xDEADu);
    cu.setSkipFlag(true, 0, 0);
    cu.setPartSize(PART_NxN, 0, 0);
    cu.setPredMode(MODE_INTRA, 0, 0);
    cu.setParsedPredMode(MODE_INTER, 0, 0);
    cu.setTransquantBypass(true, 0, 0);
    // setCuDepth at depth 0 covers the whole CTU; fillRange then overwrites all n units with 3
    // directly.
    cu.setCuDepth(0, 0);
    cu.fillRange(cu.cuDepth(), uint8_t(3), 0, n);
    cu.setTuDepth(2, 0, 0);
    cu.setChromaQpAdj(2, 0, 0);
    cu.setSize(8, 8, 0, 0);
    cu.setQp(5, 0, 0);
    cu.setPcmFlag(true, 0, 0);
    cu.setIntraDir(0, 26, 0, 0);
    cu.setIntraDir(1, 36, 0, 0);
    // For components 0..2 the range setters take value, component, first unit and count.
    for (int c = 0; c < 3; ++c) {
        cu.setTransformSkip(1, c, 0, n);
        cu.setCcpAlpha(-8, c, 0, n);
        cu.setCbf(7, c, 0, n);
        cu.setRdpcmMode(1, c, 0, n);
    }
    for (int l = 0; l < 2; ++l) {
        cu.fillRange(cu.mvpIdx(l), int8_t(1), 0, n);
        cu.fillRange(cu.mvpNum(l), int8_t(2), 0, n);
        // Motion of PU 0 of a depth-0 CU, which lands in both the motion and the display copies.
        cu.setPuMotion(l, MotionEntry{MotionVector(9, -9), 1}, MotionVector(3, 3), 0, 0, 0);
    }
    cu.fillRange(cu.mergeFlag(), true, 0, n);
    cu.fillRange(cu.mergeIdx(), uint8_t(4), 0, n);
    cu.fillRange(cu.interDir(), uint8_t(3), 0, n);
}

}  // namespace

TEST(CtuStore, InitForCtuResetsEveryArrayAndSetsPlacementAndLinks)
{
    TestPicture ref;
    // 96x64 with 32-sample CTUs at depth 3 gives a 3 x 2 CTU grid of 64 units each, with 4x4
    // samples per unit.
    ASSERT_TRUE(ref.create(makeSps(96, 64, 32, 3), makePps()));
    TestPicture tp;
    ASSERT_TRUE(tp.create(makeSps(96, 64, 32, 3), makePps()));
    // sliceQp seeds every unit's qp. One list-0 reference gives list 0 a co-located CTU, while
    // list 1 has none.
    tp.slice().sliceQp = 41;
    tp.slice().refCount[0] = 1;
    tp.slice().ref0[0] = ref.pic.get();

    // CTU 1 is initialised straight after the picture was created; the others
    // after data of an earlier CTU was written into them.
    for (uint32_t addr : {0u, 1u, 2u, 4u}) {
        // CTU 1 starts fresh; the others are initialised, scribbled and initialised again, so
        // every reset value must be written rather than left over from allocation.
        TComDataCU& cu = tp.ctu(addr);
        if (addr != 1) {
            cu.initForCtu(tp.pic.get(), addr);
            scribble(cu);
        }
        cu.initForCtu(tp.pic.get(), addr);
        SCOPED_TRACE("ctu " + std::to_string(addr));
        // CTUs are placed in raster order, three per row, so CTU 4 sits at (32, 32).
        EXPECT_EQ(cu.pelX(), 32 * (addr % 3));
        EXPECT_EQ(cu.pelY(), 32 * (addr / 3));
        EXPECT_EQ(cu.slice(), tp.pic->slice(0));
        const uint32_t n = cu.partCount();
        ASSERT_EQ(n, 64u);
        for (uint32_t u = 0; u < n; ++u) {
            ASSERT_FALSE(cu.skipFlag(u));
            ASSERT_EQ(cu.partSize(u), PART_NOT_SET);
            ASSERT_EQ(cu.predMode(u), MODE_NOT_SET);
            ASSERT_EQ(cu.parsedPredMode(u), MODE_NOT_SET);
            ASSERT_FALSE(cu.transquantBypass(u));
            ASSERT_EQ(cu.cuDepth(u), 0);
            ASSERT_EQ(cu.tuDepth(u), 0);
            ASSERT_EQ(cu.chromaQpAdj(u), 0);
            // Width and height start at the full CTU size, matching depth 0.
            ASSERT_EQ(cu.cuWidth(u), 32);
            ASSERT_EQ(cu.cuHeight(u), 32);
            ASSERT_EQ(cu.qp(u), 41);
            ASSERT_FALSE(cu.pcmFlag(u));
            ASSERT_FALSE(cu.mergeFlag(u));
            ASSERT_EQ(cu.mergeIdx(u), 0);
            ASSERT_EQ(cu.interDir(u), 0);
            // Luma intra direction starts at 1 and chroma at 0, rdpcm mode at 3 and the motion
            // predictor fields at -1, so zero is not the reset value for these.
            ASSERT_EQ(cu.intraDir(0, u), 1);
            ASSERT_EQ(cu.intraDir(1, u), 0);
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(cu.transformSkip(c, u), 0);
                ASSERT_EQ(cu.ccpAlpha(c, u), 0);
                ASSERT_EQ(cu.cbf(c, u), 0);
                ASSERT_EQ(cu.rdpcmMode(c, u), 3);
            }
            for (int l = 0; l < 2; ++l) {
                ASSERT_EQ(cu.mvpIdx(l, u), -1);
                ASSERT_EQ(cu.mvpNum(l, u), -1);
                for (const TComMvStore* store : {&cu.motion(l), &cu.displayMotion(l)}) {
                    ASSERT_EQ(store->mv(u), MotionVector());
                    ASSERT_EQ(store->mvd(u), MotionVector());
                    ASSERT_EQ(store->refIdx(u), -1);
                }
            }
            for (uint8_t* a : byteCaptures(cu.captures()))
                ASSERT_EQ(a[u], 0);
            for (uint32_t* a : wordCaptures(cu.captures()))
                ASSERT_EQ(a[u], 0u);
        }
        // The co-located CTU is the reference picture's CTU at the same address.
        EXPECT_EQ(cu.colocatedCtu(0), ref.pic->getCtu(addr));
        EXPECT_EQ(cu.colocatedCtu(1), nullptr);
    }
    // initAll initialises every CTU before the neighbour links are read.
    tp.initAll();
    // Neighbour CTU links in a 3 x 2 grid.
    struct Links {
        uint32_t addr;
        int left, above, aboveLeft, aboveRight;
    };
    // Each row gives the address, then the left, above, above-left and above-right CTU, with -1
    // for none. CTU 5 has no above-right because it ends a row, and CTU 3 has no left because it
    // starts one.
    for (const Links& l : {Links{0, -1, -1, -1, -1}, Links{2, 1, -1, -1, -1}, Links{3, -1, 0, -1, 1},
                           Links{4, 3, 1, 0, 2}, Links{5, 4, 2, 1, -1}}) {
        const TComDataCU& cu = tp.ctu(l.addr);
        // Maps -1 to the null pointer that the accessors return for a missing neighbour.
        auto at = [&](int a) { return a < 0 ? nullptr : &tp.ctu(a); };
        EXPECT_EQ(cu.leftCtu(), at(l.left)) << l.addr;
        EXPECT_EQ(cu.aboveCtu(), at(l.above)) << l.addr;
        EXPECT_EQ(cu.aboveLeftCtu(), at(l.aboveLeft)) << l.addr;
        EXPECT_EQ(cu.aboveRightCtu(), at(l.aboveRight)) << l.addr;
    }
}

TEST(CtuStore, ViewWritesLandInTheCtuRunOfItsCodingUnit)
{
    TestPicture tp;
    // 64x64 with 32-sample CTUs at depth 3 gives four CTUs of 64 units, and CTU 3 is the
    // bottom-right one.
    TComSPS sps = makeSps(64, 64, 32, 3);
    sps.pcmEnabledFlag = true;
    ASSERT_TRUE(tp.create(sps, makePps()));
    tp.initAll();
    TComDataCU& ctu = tp.ctu(3);  // pel (32, 32)
    TComDataCU view;
    view.create(CHROMA_420, 16, 16, 16, true, 4);
    // Unit 16 in z order starts the second 16-unit quadrant, at offset (16, 0) within the CTU, so
    // the view sits at (48, 32).
    view.attachView(ctu, 16);  // top-right 16x16 quadrant
    EXPECT_EQ(view.pelX(), 48u);
    EXPECT_EQ(view.pelY(), 32u);
    EXPECT_EQ(view.firstPartIdx(), 16u);
    EXPECT_EQ(view.ctuAddr(), 3u);
    // Each unit holds 16 luma samples, so 16 units skip 256 luma coefficients; 4:2:0 chroma holds
    // a quarter of that, 64.
    EXPECT_EQ(view.coeff(COMPONENT_Y), ctu.coeff(COMPONENT_Y) + 256);
    EXPECT_EQ(view.coeff(COMPONENT_Cr), ctu.coeff(COMPONENT_Cr) + 64);
    EXPECT_EQ(view.pcmSample(COMPONENT_Cb), ctu.pcmSample(COMPONENT_Cb) + 64);

    // A CU region at depth 1 from the view's unit 0, and PU 1 of a 2NxN
    // split of it, through decoding, capture and motion arrays.
    view.setPartSize(PART_2NxN, 0, 1);
    // Depth 1 in the view is a 16-unit CU, CTU units 16..31. PU 1 of its 2NxN split covers view
    // units 8..15, which are CTU units 24..31.
    view.setPredMode(MODE_INTER, 0, 1);
    view.setCuRegion(view.captures().se_part_mode, uint8_t(PART_2NxN), 0, 1);
    // The PU-level setters take the PU's own first unit (8), the CU depth and the PU index.
    view.setMergeFlag(true, 8, 1, 1);
    view.setPuRegion(view.captures().se_abs_mvd_minus2[1][0], 77u, 8, 1, 1);
    view.setPuMotion(1, MotionEntry{MotionVector(-4, 8), 2}, MotionVector(1, -1), 8, 1, 1);
    // Units outside the CU keep their reset values, and the decoding, capture and motion arrays
    // all land at the same CTU units.
    for (uint32_t u = 0; u < ctu.partCount(); ++u) {
        const bool inCu = u >= 16 && u < 32;
        const bool inPu1 = u >= 24 && u < 32;
        ASSERT_EQ(ctu.partSize(u), inCu ? PART_2NxN : PART_NOT_SET) << u;
        ASSERT_EQ(ctu.predMode(u), inCu ? MODE_INTER : MODE_NOT_SET) << u;
        ASSERT_EQ(ctu.captures().se_part_mode[u], inCu ? PART_2NxN : 0) << u;
        ASSERT_EQ(ctu.mergeFlag(u), inPu1) << u;
        ASSERT_EQ(ctu.captures().se_abs_mvd_minus2[1][0][u], inPu1 ? 77u : 0u) << u;
        // setPuMotion writes both the motion copy and the display-motion copy.
        for (const TComMvStore* store : {&ctu.motion(1), &ctu.displayMotion(1)}) {
            ASSERT_EQ(store->refIdx(u), inPu1 ? 2 : -1) << u;
            ASSERT_EQ(store->mv(u), inPu1 ? MotionVector(-4, 8) : MotionVector()) << u;
            ASSERT_EQ(store->mvd(u), inPu1 ? MotionVector(1, -1) : MotionVector()) << u;
        }
        // Writes to list 1 leave list 0 untouched.
        ASSERT_EQ(ctu.motion(0).refIdx(u), -1);
    }
    // PU index 2 of a two-PU mode writes nothing.
    view.setInterDir(2, 0, 1, 2);
    // PU index 2 is past the two PUs of 2NxN, so both calls are ignored: inter direction stays 0
    // and the list-0 reference stays -1 everywhere.
    view.setPuMotion(0, MotionEntry{MotionVector(1, 1), 0}, MotionVector(), 0, 1, 2);
    for (uint32_t u = 0; u < ctu.partCount(); ++u) {
        ASSERT_EQ(ctu.interDir(u), 0);
        ASSERT_EQ(ctu.motion(0).refIdx(u), -1);
    }
    // Geometry of the view's CU: 16x16 in 2NxN.
    view.setSize(16, 16, 0, 1);
    EXPECT_EQ(view.puCount(0), 2);
    const PuGeometry pu1 = view.puGeometry(1);
    EXPECT_EQ(pu1.offset, 8u);
    EXPECT_EQ(pu1.width, 16u);
    EXPECT_EQ(pu1.height, 8u);
}

TEST(CtuStore, InterViewCoversOnlyItsListAndViewsNeverPassTheCtuEnd)
{
    TestPicture tp;
    // 32x32 at depth 3 gives one CTU of 64 units.
    ASSERT_TRUE(tp.create(makeSps(32, 32, 32, 3), makePps()));
    tp.initAll();
    TComDataCU& ctu = tp.ctu(0);
    TComDataCU view;
    view.create(CHROMA_420, 16, 16, 16, true, 4);
    // An inter view for list 1 at unit 48 points the list-1 motion, display motion, predictor
    // index and merge index arrays 48 units into the CTU. List 0, qp and the capture arrays stay
    // null.
    view.attachInterView(ctu, 48, 1);
    EXPECT_EQ(view.motion(1).mv(), ctu.motion(1).mv() + 48);
    EXPECT_EQ(view.displayMotion(1).refIdx(), ctu.displayMotion(1).refIdx() + 48);
    EXPECT_EQ(view.mvpIdx(1), ctu.mvpIdx(1) + 48);
    EXPECT_EQ(view.mergeIdx(), ctu.mergeIdx() + 48);
    EXPECT_EQ(view.motion(0).mv(), nullptr);
    EXPECT_EQ(view.mvpIdx(0), nullptr);
    EXPECT_EQ(view.qp(), nullptr);
    EXPECT_EQ(view.captures().se_cu_skip_flag, nullptr);

    // A 16-unit view attached at unit 56 covers only the last 8 units.
    TComDataCU tail;
    tail.create(CHROMA_420, 16, 16, 16, true, 4);
    // A 16-unit view at unit 56 would pass the 64-unit CTU end, so its part count drops to 8.
    tail.attachView(ctu, 56);
    EXPECT_EQ(tail.partCount(), 8u);
    // Depth-1 writes from the view are clipped to CTU units 56..63. Unit 63 gets qp 12 and list-0
    // reference 0, while unit 55 keeps the slice qp.
    tail.setQp(12, 0, 1);
    tail.setPartSize(PART_2Nx2N, 0, 1);
    tail.setPuMotion(0, MotionEntry{MotionVector(2, 2), 0}, MotionVector(), 0, 1, 0);
    EXPECT_EQ(ctu.qp(63), 12);
    EXPECT_EQ(ctu.qp(55), ctu.sliceQp());
    EXPECT_EQ(ctu.motion(0).refIdx(63), 0);
}

TEST(CtuStore, RangeSettersMarkOutsideAndCbfPropagation)
{
    TestPicture tp;
    // CTU 1 covers x 32..63, but only 8 of those columns lie inside the picture.
    ASSERT_TRUE(tp.create(makeSps(40, 32, 32, 3), makePps()));  // right CTU half outside
    tp.initAll();
    TComDataCU& ctu = tp.ctu(1);
    // markOutside sets depth 1 and a 16-sample size over the 16 units of the quadrant at unit 16,
    // leaving prediction and partition modes unset. setCuDepth(2, 48) then sets depth 2 on units
    // 48..51 only.
    ctu.markOutside(16, 1);
    ctu.setCuDepth(2, 48);
    for (uint32_t u = 0; u < 64; ++u) {
        const bool outside = u >= 16 && u < 32;
        ASSERT_EQ(ctu.cuDepth(u), outside ? 1 : (u >= 48 && u < 52 ? 2 : 0)) << u;
        ASSERT_EQ(ctu.cuWidth(u), outside ? 16 : 32) << u;
        ASSERT_EQ(ctu.predMode(u), MODE_NOT_SET);
        ASSERT_EQ(ctu.partSize(u), PART_NOT_SET);
    }
    // setCbf stores 2 on units 4..7. orCbf then adds 1 on units 0..15, giving 3 on 4..7 and 1
    // elsewhere.
    ctu.setCbf(2, COMPONENT_Cb, 4, 4);
    ctu.orCbf(1, COMPONENT_Cb, 0, 16);
    // Ten units from 62 would reach 72, so only units 62 and 63 are written.
    ctu.setTransformSkip(1, COMPONENT_Cr, 62, 10);  // clipped at the CTU end
    for (uint32_t u = 0; u < 16; ++u)
        EXPECT_EQ(ctu.cbf(COMPONENT_Cb, u), (u >= 4 && u < 8) ? 3 : 1) << u;
    // At depth 1 a stored 3 answers true and a stored 1 answers false.
    EXPECT_TRUE(ctu.cbfAtDepth(COMPONENT_Cb, 5, 1));
    EXPECT_FALSE(ctu.cbfAtDepth(COMPONENT_Cb, 9, 1));
    EXPECT_EQ(ctu.transformSkip(COMPONENT_Cr, 63), 1);
    EXPECT_EQ(ctu.transformSkip(COMPONENT_Cr, 61), 0);
}

TEST(CtuStore, OutOfRangeIndicesNeverWriteOrReadOutsideTheArrays)
{
    TestPicture tp;
    // 32x32 with 16-sample CTUs at depth 2 gives four CTUs of 16 units of 4x4 samples.
    ASSERT_TRUE(tp.create(makeSps(32, 32, 16, 2), makePps(2)));
    tp.initAll();
    TComDataCU& ctu = tp.ctu(3);
    const int sliceQp = ctu.sliceQp();
    // Units past the end, depths below the unit size, unknown PU indices.
    ctu.setQp(7, 16, 0);
    ctu.setQp(7, 1000, 1);
    ctu.setQp(7, 0, 3);
    ctu.setQp(7, 0, 40);
    ctu.setPartSize(PART_2NxN, 0, 0);
    // After 2NxN at depth 0, PU 1 starting at unit 15 runs past the end, so only unit 15 is
    // written. PU index 9 and first unit 99 write nothing.
    ctu.setMergeFlag(true, 15, 0, 1);  // runs clipped at the CTU end
    ctu.setInterDir(3, 0, 0, 9);
    ctu.setPuMotion(0, MotionEntry{MotionVector(1, 1), 0}, MotionVector(), 99, 0, 0);
    ctu.orCbf(1, COMPONENT_Y, 16, 4);
    for (uint32_t u = 0; u < 16; ++u) {
        EXPECT_EQ(ctu.qp(u), sliceQp) << u;
        EXPECT_EQ(ctu.interDir(u), 0) << u;
        EXPECT_EQ(ctu.mergeFlag(u), u == 15) << u;
    }
    // Neighbour queries past the last unit answer false, and the qp lookups fall back to the slice
    // qp.
    EXPECT_FALSE(ctu.leftNeighbour(16));
    EXPECT_FALSE(ctu.aboveNeighbour(300));
    EXPECT_FALSE(ctu.aboveLeftNeighbour(16));
    EXPECT_FALSE(ctu.aboveRightNeighbour(16, 1));
    EXPECT_FALSE(ctu.belowLeftNeighbour(16, 1));
    EXPECT_EQ(ctu.refQp(16), sliceQp);
    EXPECT_EQ(ctu.lastCodedQp(1000), sliceQp);

    // A view of a CTU that was never attached answers nothing.
    TComDataCU view;
    view.create(CHROMA_420, 4, 8, 8, true, 4);
    // setQp before any attach has no array to write. Attaching at unit 16 of a 16-unit CTU leaves
    // the view with no qp array and no neighbours.
    view.setQp(3, 0, 0);
    view.attachView(ctu, 16);
    EXPECT_EQ(view.qp(), nullptr);
    EXPECT_FALSE(view.leftNeighbour(0));
}
