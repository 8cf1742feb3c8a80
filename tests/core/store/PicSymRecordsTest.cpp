// The CTU objects and SAO parameters of a picture's symbol store: one per
// CTU after every create, SAO parameters back to "off" on a store used
// again, made anew when the geometry changes.
#include <gtest/gtest.h>

#include "StoreFixture.h"

TEST(PicSymRecords, RecreatedStoreHasOneFreshRecordPerCtu)
{
    struct Step {
        uint32_t width, height;
        uint32_t ctus;
    };
    // Same geometry twice, then larger, then smaller.
    const Step steps[] = { { 64, 64, 4 }, { 64, 64, 4 }, { 200, 100, 28 }, { 32, 32, 1 } };
    TComPicSym sym;
    for (const Step& step : steps) {
        const TComSPS sps = makeSps(step.width, step.height, 32, 3, 1, 2);
        ASSERT_TRUE(sym.create(sps, makePps(), 3, nullptr, nullptr, false));
        ASSERT_EQ(sym.ctuCount(), step.ctus);
        EXPECT_EQ(sym.ctu(step.ctus), nullptr);
        EXPECT_EQ(sym.saoParams(step.ctus), nullptr);
        for (uint32_t a = 0; a < step.ctus; ++a) {
            ASSERT_NE(sym.ctu(a), nullptr);
            EXPECT_EQ(sym.ctu(a)->ctuAddr(), a);
            for (const SaoComponentParams& p : sym.saoParams(a)->components) {
                EXPECT_EQ(p.mode, 0) << a;
                EXPECT_EQ(p.type, -1) << a;
                EXPECT_EQ(p.offsets[31], 0) << a;
            }
        }
        // Left behind for the next create to clear.
        for (uint32_t a = 0; a < step.ctus; ++a) {
            SaoComponentParams& p = sym.saoParams(a)->components[COMPONENT_Cr];
            p.mode = 1;
            p.type = 2;
            p.offsets[31] = 7;
        }
    }
    sym.destroy();
    EXPECT_EQ(sym.ctu(0), nullptr);
    EXPECT_EQ(sym.saoParams(0), nullptr);
}
