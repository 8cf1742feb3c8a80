// A finished picture that records no syntax keeps only its compressed motion
// and hands its per-unit arrays to the next picture; one that records syntax
// keeps everything for the window.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

struct Reuse {
    FakeSliceAccess access;
    PictureList list { &access };
    TComSPS sps = makeSps(64, 64, 32, 3, 1, 2); // 4x4 units, 4 CTUs
    TComPPS pps = makePps();

    TComPic* started()
    {
        TComPic* pic = list.obtainBuffer(sps, pps, 0);
        for (uint32_t a = 0; pic && a < pic->picSym().ctuCount(); ++a)
            pic->getCtu(a)->initForCtu(pic, a);
        return pic;
    }
    // CTU 1: first 16x16 block an inter 8x8 CU then intra, second block intra.
    static void code(TComPic* pic)
    {
        TComDataCU& ctu = *pic->getCtu(1);
        ctu.setPartSize(PART_2Nx2N, 0, 2);
        ctu.setPredMode(MODE_INTER, 0, 2);
        ctu.setPuMotion(0, MotionEntry { MotionVector(5, -3), 1 }, MotionVector(), 0, 2, 0);
        ctu.setPartSize(PART_2Nx2N, 4, 2);
        ctu.setPredMode(MODE_INTRA, 4, 2);
        ctu.setPartSize(PART_2Nx2N, 16, 1);
        ctu.setPredMode(MODE_INTRA, 16, 1);
    }
    // Temporal candidates read the first unit of a 16x16 block.
    static void expectColocated(const TComPic* pic)
    {
        const TComDataCU& ctu = *pic->getCtu(1);
        ColocatedMotion col;
        ASSERT_TRUE(ctu.colocated(0, col));
        EXPECT_EQ(col.mv[0], MotionVector(5, -3));
        EXPECT_EQ(col.refIdx[0], 1);
        EXPECT_EQ(col.refIdx[1], -1);
        for (uint32_t u : { 16u, 32u })
            EXPECT_FALSE(ctu.colocated(u, col)) << u; // intra, uncoded
        EXPECT_FALSE(ctu.colocated(ctu.unitsPerCtu(), col));
        EXPECT_FALSE(pic->getCtu(0)->colocated(0, col));
    }
};

} // namespace

TEST(UnitStorageReuse, FinishedPictureWithoutCaptureKeepsOnlyItsCompressedMotion)
{
    Reuse r;
    TComPic* first = r.started();
    ASSERT_TRUE(first);
    Reuse::code(first);
    first->compressMotion();
    EXPECT_TRUE(first->picSym().unitArraysReleased());
    EXPECT_EQ(first->getCtu(1)->predMode(), nullptr);
    EXPECT_EQ(r.list.spareUnitStorage(), 1u);
    Reuse::expectColocated(first);

    // The next picture takes the block, every array back at its start value;
    // the first picture's motion stays readable.
    first->setReconstructed(true);
    FakeSliceAccess::of(first->slice(0)).referenced = true;
    TComPic* second = r.started();
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    EXPECT_EQ(r.list.spareUnitStorage(), 0u);
    const TComDataCU& ctu = *second->getCtu(1);
    for (uint32_t u = 0; u < ctu.unitsPerCtu(); ++u) {
        ASSERT_EQ(ctu.predMode(u), MODE_NOT_SET) << u;
        ASSERT_EQ(ctu.partSize(u), PART_NOT_SET) << u;
        ASSERT_EQ(ctu.motion(0).refIdx(u), -1) << u;
    }
    Reuse::expectColocated(first);

    // Reusing the first buffer gives it arrays again.
    second->compressMotion();
    second->setReconstructed(true);
    FakeSliceAccess::of(first->slice(0)).referenced = false;
    FakeSliceAccess::of(second->slice(0)).referenced = true;
    TComPic* third = r.started();
    ASSERT_EQ(third, first);
    EXPECT_FALSE(third->picSym().unitArraysReleased());
    EXPECT_EQ(third->getCtu(1)->predMode(16), MODE_NOT_SET);
}

TEST(UnitStorageReuse, PictureRecordingSyntaxKeepsItsArrays)
{
    Reuse r;
    r.list.setSyntaxCapture(true);
    TComPic* pic = r.started();
    ASSERT_TRUE(pic);
    Reuse::code(pic);
    pic->compressMotion();
    EXPECT_FALSE(pic->picSym().unitArraysReleased());
    EXPECT_EQ(r.list.spareUnitStorage(), 0u);
    EXPECT_EQ(pic->getCtu(1)->predMode(16), MODE_INTRA);
    Reuse::expectColocated(pic);
}
