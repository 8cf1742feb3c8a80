// Motion compression keeps the first unit's motion per 16x16 block and leaves
// the display copies alone.
#include <gtest/gtest.h>

#include "StoreFixture.h"

TEST(MotionCompression, EachSixteenBlockTakesItsFirstUnit)
{
    TestPicture tp;
    ASSERT_TRUE(tp.create(makeSps(64, 32, 32, 3), makePps()));  // 4x4 units
    tp.initAll();
    TComDataCU& ctu = tp.ctu(0);
    // First 16x16 block: an inter 8x8 CU (units 0..3), an intra 8x8 CU
    // (4..7) and an inter 8x16 PU pair (8..15) with other motion.
    ctu.setPartSize(PART_2Nx2N, 0, 2);
    ctu.setPredMode(MODE_INTER, 0, 2);
    ctu.setParsedPredMode(MODE_INTER, 0, 2);
    ctu.setPuMotion(0, MotionEntry{MotionVector(1, 2), 0}, MotionVector(1, 2), 0, 2, 0);
    ctu.setPuMotion(1, MotionEntry{MotionVector(-7, 3), 1}, MotionVector(), 0, 2, 0);
    ctu.setPredMode(MODE_INTRA, 4, 2);
    ctu.setParsedPredMode(MODE_INTRA, 4, 2);
    ctu.setPartSize(PART_2Nx2N, 8, 1);
    ctu.fillRange(ctu.partSize(), int8_t(PART_2Nx2N), 8, 8);
    ctu.setPredMode(MODE_INTER, 8, 2);
    ctu.setPredMode(MODE_INTER, 12, 2);
    ctu.setParsedPredMode(MODE_INTER, 8, 2);
    ctu.setParsedPredMode(MODE_INTER, 12, 2);
    for (uint32_t first : {8u, 12u})
        ctu.setPuMotion(0, MotionEntry{MotionVector(30, -30), 2}, MotionVector(5, 5), first, 2, 0);
    // Second block: intra first unit, inter later.
    ctu.setPredMode(MODE_INTRA, 16, 2);
    ctu.setPartSize(PART_2Nx2N, 20, 2);
    ctu.setPredMode(MODE_INTER, 20, 2);
    ctu.setPuMotion(0, MotionEntry{MotionVector(8, 8), 0}, MotionVector(), 20, 2, 0);

    tp.pic->compressMotion();

    for (uint32_t u = 0; u < 16; ++u) {
        EXPECT_EQ(ctu.predMode(u), MODE_INTER) << u;
        EXPECT_EQ(ctu.motion(0).mv(u), MotionVector(1, 2)) << u;
        EXPECT_EQ(ctu.motion(0).refIdx(u), 0) << u;
        EXPECT_EQ(ctu.motion(1).mv(u), MotionVector(-7, 3)) << u;
        EXPECT_EQ(ctu.motion(1).refIdx(u), 1) << u;
        // Parsed modes, display motion and differences are untouched.
        EXPECT_EQ(ctu.parsedPredMode(u), u >= 4 && u < 8 ? MODE_INTRA : MODE_INTER) << u;
        const bool late = u >= 8;
        EXPECT_EQ(ctu.displayMotion(0).mv(u), late ? MotionVector(30, -30) : u < 4 ? MotionVector(1, 2) : MotionVector());
        EXPECT_EQ(ctu.displayMotion(0).refIdx(u), late ? 2 : u < 4 ? 0 : -1) << u;
        EXPECT_EQ(ctu.motion(0).mvd(u), late ? MotionVector(5, 5) : u < 4 ? MotionVector(1, 2) : MotionVector());
    }
    for (uint32_t u = 16; u < 32; ++u) {
        EXPECT_EQ(ctu.predMode(u), MODE_INTRA) << u;
        EXPECT_EQ(ctu.motion(0).refIdx(u), -1) << u;
        EXPECT_EQ(ctu.displayMotion(0).refIdx(u), u >= 20 && u < 24 ? 0 : -1) << u;
    }
}

TEST(MotionCompression, BlockRunFollowsTheUnitSize)
{
    // 8x8 units: a 16x16 block is 4 units. 16x16 units: nothing to do.
    struct Case {
        uint32_t ctu, depth, run;
    };
    for (const Case& c : {Case{32, 2, 4}, Case{64, 3, 4}, Case{64, 2, 1}}) {
        TestPicture tp;
        ASSERT_TRUE(tp.create(makeSps(c.ctu, c.ctu, c.ctu, c.depth), makePps()));
        tp.initAll();
        TComDataCU& ctu = tp.ctu(0);
        const uint32_t n = ctu.partCount();
        for (uint32_t u = 0; u < n; ++u) {
            ctu.fillRange(ctu.predMode(), int8_t(u % 2 ? MODE_INTRA : MODE_INTER), u, 1);
            ctu.fillRange(ctu.motion(0).refIdx(), int8_t(u % 3), u, 1);
        }
        ctu.compressMotionField();
        for (uint32_t u = 0; u < n; ++u) {
            const uint32_t first = u / c.run * c.run;
            EXPECT_EQ(ctu.predMode(u), first % 2 ? MODE_INTRA : MODE_INTER) << c.ctu << "/" << u;
            EXPECT_EQ(ctu.motion(0).refIdx(u), int(first % 3)) << c.ctu << "/" << u;
        }
    }
}
