// QP prediction: the predicted QP of a quantisation group and the last coded
// QP across CUs, CTUs, slices, tiles and wavefront rows.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

// 32 x 32 luma in 16x16 CTUs (2 x 2), 4 x 4 units per CTU, quantisation
// groups of 8x8 (4 units).
struct QpPicture : TestPicture {
    explicit QpPicture(const TComPPS& pps = makePps(1))
    {
        EXPECT_TRUE(create(makeSps(32, 32, 16, 2), pps));
        slice().sliceQp = 30;
        initAll();
    }
    // Codes unit u as a 4x4 intra CU with the given QP.
    void code(uint32_t addr, uint32_t unit, int qp)
    {
        ctu(addr).setPredMode(MODE_INTRA, unit, 2);
        ctu(addr).setQp(qp, unit, 2);
    }
    void codeAll(uint32_t addr, int qp)
    {
        for (uint32_t u = 0; u < 16; ++u)
            code(addr, u, qp);
    }
};

}  // namespace

TEST(QpPrediction, GroupPredictionFromLeftAboveAndLastCoded)
{
    QpPicture p;
    for (uint32_t u = 0; u < 12; ++u)
        p.code(0, u, 10 + static_cast<int>(u));
    TComDataCU& ctu = p.ctu(0);
    // Group at (2,0): left (1,0) is unit 1; above is outside the CTU, so the
    // last coded QP (unit 3) stands in.
    EXPECT_EQ(ctu.refQp(4), (11 + 13 + 1) >> 1);
    EXPECT_EQ(ctu.refQp(6), (11 + 13 + 1) >> 1);  // any unit of the group
    // Group at (2,2): left (1,2) is unit 9, above (2,1) is unit 6.
    EXPECT_EQ(ctu.refQp(12), (19 + 16 + 1) >> 1);
    // Group at (0,2): left outside, above (0,1) is unit 2; last coded is unit 7.
    EXPECT_EQ(ctu.refQp(8), (17 + 12 + 1) >> 1);
    // The first group of the slice predicts from the slice QP.
    EXPECT_EQ(ctu.refQp(0), 30);

    // A view asks the same questions with CTU indices.
    TComDataCU view;
    view.create(CHROMA_420, 4, 8, 8, true, 4);
    view.attachView(ctu, 12);
    EXPECT_EQ(view.refQp(12), ctu.refQp(12));
    EXPECT_EQ(view.lastCodedQp(12), 21);
}

TEST(QpPrediction, LastCodedSkipsUnsetUnitsAndFollowsCtuOrder)
{
    struct Case {
        const char* what;
        TComPPS pps;
        uint32_t ctu;
        bool newSliceAtCtu1;
        int expected;
    };
    TComPPS sync = makePps(1, true);
    TComPPS tiles = makeTiledPps({1}, {});  // tile columns of one CTU each
    tiles.useDQP = true;
    tiles.maxCuDQPDepth = 1;
    const Case cases[] = {
        {"first ctu of slice", makePps(1), 0, false, 30},
        {"previous ctu, same slice", makePps(1), 1, false, 40},
        {"previous ctu on the row above, no wavefronts", makePps(1), 2, false, 41},
        {"new slice", makePps(1), 1, true, 33},
        {"new wavefront row", sync, 2, false, 30},
        {"same wavefront row", sync, 1, false, 40},
        {"new tile", tiles, 1, false, 30},
        {"previous ctu of the tile", tiles, 2, false, 40},
    };
    for (const Case& c : cases) {
        QpPicture p(c.pps);
        if (c.newSliceAtCtu1) {
            TComSlice* second = p.pic->allocateNewSlice();
            FakeSliceAccess::of(second).sliceStartCtuTs = 1;
            FakeSliceAccess::of(second).sliceQp = 33;
            p.pic->setCurrentSliceIdx(1);
            for (uint32_t a = 1; a < 4; ++a)
                p.ctu(a).initForCtu(p.pic.get(), a);
        }
        // CTU 0: last coded unit is 15 (QP 40), units 12..14 unset.
        for (uint32_t u = 0; u < 12; ++u)
            p.code(0, u, 20);
        p.code(0, 15, 40);
        if (c.ctu == 2 && !c.pps.entropyCodingSyncEnabledFlag && !c.pps.tilesEnabledFlag)
            p.codeAll(1, 41);
        EXPECT_EQ(p.ctu(c.ctu).lastCodedQp(0), c.expected) << c.what;
        EXPECT_EQ(p.ctu(c.ctu).refQp(0), c.expected) << c.what;
    }

    QpPicture p;
    p.code(0, 0, 25);
    p.code(0, 1, 27);
    EXPECT_EQ(p.ctu(0).lastCodedQp(8), 27);  // units 2..7 unset are stepped over
    EXPECT_EQ(p.ctu(0).lastCodedQp(16), 27);  // from the CTU end
}
