// Neighbour lookups inside a CTU, across CTU edges, at picture edges, and
// under slice and tile restrictions.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

// AboveBlocked is the above lookup with its third argument set to true. The table shows it refused
// across a CTU row but allowed inside the CTU.
enum class Lookup { Left, Above, AboveBlocked, AboveLeft, AboveRight, BelowLeft };

struct Expect {
    int ctu;      // -1: nothing found
    uint32_t x;   // unit column in the found CTU
    uint32_t y;
};

// Routes each kind of lookup to its member. restricted fills both fields of the restriction, and
// distance reaches only the above-right and below-left lookups.
NeighbourUnit lookup(const TComDataCU& cu, Lookup which, uint32_t unit, uint32_t distance, bool restricted)
{
    const NeighbourRestriction r{restricted, restricted};
    switch (which) {
    case Lookup::Left: return cu.leftNeighbour(unit, r);
    case Lookup::Above: return cu.aboveNeighbour(unit, r);
    case Lookup::AboveBlocked: return cu.aboveNeighbour(unit, r, true);
    case Lookup::AboveLeft: return cu.aboveLeftNeighbour(unit, restricted);
    case Lookup::AboveRight: return cu.aboveRightNeighbour(unit, distance, restricted);
    case Lookup::BelowLeft: return cu.belowLeftNeighbour(unit, distance, restricted);
    }
    return {};
}

// 40 x 32 luma in 16x16 CTUs of 4 x 4 units: 3 x 2 CTUs, the right column
// only 8 samples wide.
struct SmallPicture : TestPicture {
    // Ceil(40/16) = 3 CTU columns and ceil(32/16) = 2 rows, numbered 0 to 2 on top and 3 to 5
    // below, so CTU 4 has neighbours on every side.
    SmallPicture(const TComPPS& pps = makePps())
    {
        EXPECT_TRUE(create(makeSps(40, 32, 16, 2), pps));
        initAll();
    }
};

}  // namespace

TEST(Neighbours, InsideAndAcrossCtusAndAtPictureEdges)
{
    struct Case {
        const char* what;
        uint32_t ctu;
        Lookup which;
        uint32_t x, y, distance;
        Expect expect;
    };
    // Units are given as (column, row) and passed through mortonIndex. The decoded cases follow
    // z-order: from (1, 2) the above-right (2, 1) comes earlier and is found, while from (1, 1)
    // the above-right (2, 0) comes later and is not. CTU 5 has only unit columns 0 and 1, so
    // column 2 lies past the picture.
    const Case cases[] = {
        {"left inside", 4, Lookup::Left, 2, 1, 0, {4, 1, 1}},
        {"left across", 4, Lookup::Left, 0, 1, 0, {3, 3, 1}},
        {"left at picture edge", 3, Lookup::Left, 0, 2, 0, {-1, 0, 0}},
        {"above inside", 4, Lookup::Above, 2, 3, 0, {4, 2, 2}},
        {"above across", 4, Lookup::Above, 2, 0, 0, {1, 2, 3}},
        {"above blocked at ctu row", 4, Lookup::AboveBlocked, 2, 0, 0, {-1, 0, 0}},
        {"above blocked inside", 4, Lookup::AboveBlocked, 2, 1, 0, {4, 2, 0}},
        {"above at picture edge", 1, Lookup::Above, 1, 0, 0, {-1, 0, 0}},
        {"above-left inside", 4, Lookup::AboveLeft, 2, 2, 0, {4, 1, 1}},
        {"above-left top row", 4, Lookup::AboveLeft, 2, 0, 0, {1, 1, 3}},
        {"above-left first column", 4, Lookup::AboveLeft, 0, 2, 0, {3, 3, 1}},
        {"above-left corner", 4, Lookup::AboveLeft, 0, 0, 0, {0, 3, 3}},
        {"above-left picture corner", 0, Lookup::AboveLeft, 0, 0, 0, {-1, 0, 0}},
        {"above-right decoded", 4, Lookup::AboveRight, 1, 2, 1, {4, 2, 1}},
        {"above-right not yet decoded", 4, Lookup::AboveRight, 1, 1, 1, {-1, 0, 0}},
        {"above-right in above ctu", 4, Lookup::AboveRight, 1, 0, 2, {1, 3, 3}},
        {"above-right in above-right ctu", 4, Lookup::AboveRight, 3, 0, 1, {2, 0, 3}},
        {"above-right beyond ctu below top row", 4, Lookup::AboveRight, 3, 1, 1, {-1, 0, 0}},
        {"above-right beyond picture width", 5, Lookup::AboveRight, 1, 0, 1, {-1, 0, 0}},
        {"above-right last ctu column", 2, Lookup::AboveRight, 0, 0, 1, {-1, 0, 0}},
        {"below-left decoded", 4, Lookup::BelowLeft, 2, 0, 1, {4, 1, 1}},
        {"below-left not yet decoded", 4, Lookup::BelowLeft, 2, 1, 1, {-1, 0, 0}},
        {"below-left in left ctu", 4, Lookup::BelowLeft, 0, 1, 2, {3, 3, 3}},
        {"below-left below ctu", 4, Lookup::BelowLeft, 0, 3, 1, {-1, 0, 0}},
        {"below-left beyond picture height", 3, Lookup::BelowLeft, 0, 3, 1, {-1, 0, 0}},
    };
    SmallPicture sp;
    for (const Case& c : cases) {
        const TComDataCU& cu = sp.ctu(c.ctu);
        const NeighbourUnit n = lookup(cu, c.which, mortonIndex(c.x, c.y), c.distance, true);
        // A negative expected CTU means the result must convert to false.
        if (c.expect.ctu < 0) {
            EXPECT_FALSE(n) << c.what;
            continue;
        }
        ASSERT_TRUE(n) << c.what;
        EXPECT_EQ(n.cu, &sp.ctu(c.expect.ctu)) << c.what;
        EXPECT_EQ(n.unit, mortonIndex(c.expect.x, c.expect.y)) << c.what;
    }
}

TEST(Neighbours, SliceAndTileBoundariesBlockRestrictedLookups)
{
    // Second slice from CTU 4 on: CTU 4 sees CTU 3 and 0/1 only unrestricted.
    SmallPicture sliced;
    // CTU 4 is re-initialised after the current slice index moves to the new slice, so it is set
    // up as the first CTU of the second slice.
    TComSlice* second = sliced.pic->allocateNewSlice();
    FakeSliceAccess::of(second).sliceStartCtuTs = 4;
    sliced.pic->setCurrentSliceIdx(1);
    sliced.ctu(4).initForCtu(sliced.pic.get(), 4);
    const TComDataCU& cu = sliced.ctu(4);
    for (Lookup which : {Lookup::Left, Lookup::Above, Lookup::AboveLeft, Lookup::AboveRight, Lookup::BelowLeft}) {
        // From unit (3, 0) with distance 1 the above-right lookup reaches CTU 2, as in the table's
        // above-right-ctu case.
        const uint32_t unit = which == Lookup::AboveRight ? mortonIndex(3, 0) : 0;
        EXPECT_FALSE(lookup(cu, which, unit, 1, true)) << int(which);
        EXPECT_TRUE(lookup(cu, which, unit, 1, false)) << int(which);
    }
    // Left is CTU 3, in the other slice but the same tile, and it is allowed when only the second
    // field is set. So the first field governs slice edges and the second tile edges, as the tile
    // checks below confirm.
    EXPECT_TRUE(cu.leftNeighbour(0, NeighbourRestriction{false, true}));

    // Tile columns of 1 and 2 CTUs: CTU 1 starts the second tile.
    SmallPicture tiled(makeTiledPps({1}, {}));
    ASSERT_EQ(tiled.pic->picSym().tileIdx(1), 1u);
    const TComDataCU& right = tiled.ctu(1);
    EXPECT_FALSE(right.leftNeighbour(0, NeighbourRestriction{false, true}));
    EXPECT_TRUE(right.leftNeighbour(0, NeighbourRestriction{true, false}));
    // Above-left of CTU 4 is CTU 0, in the first tile, while CTU 1 above shares CTU 4's tile.
    EXPECT_FALSE(tiled.ctu(4).aboveLeftNeighbour(0, true));
    EXPECT_TRUE(tiled.ctu(4).aboveNeighbour(0, NeighbourRestriction{true, true}));
}

TEST(Neighbours, ViewReturnsItselfInsideItsCuAndTheCtuOutside)
{
    SmallPicture sp;
    // An 8x8 CU with 4-sample units has 2 x 2 units. Attached at unit 12 it covers CTU units 12 to
    // 15, and its lookups take these CTU indices.
    TComDataCU view;
    view.create(CHROMA_420, 4, 8, 8, true, 4);
    view.attachView(sp.ctu(4), 12);  // bottom-right 8x8 of CTU 4
    struct Case {
        const char* what;
        NeighbourUnit found;
        const TComDataCU* cu;
        uint32_t unit;
    };
    // Worked case: unit 13 is (3, 2), and its left (2, 2) is unit 12, the view's unit 0. Left of
    // 12 is (1, 2), unit 9, outside the view, so the CTU answers. Above-right of 12 is (3, 1),
    // unit 7, also outside.
    const Case cases[] = {
        {"left inside view", view.leftNeighbour(13), &view, 0},
        {"left outside view", view.leftNeighbour(12), &sp.ctu(4), 9},
        {"above inside view", view.aboveNeighbour(14), &view, 0},
        {"above outside view", view.aboveNeighbour(13), &sp.ctu(4), 7},
        {"above-left inside view", view.aboveLeftNeighbour(15), &view, 0},
        {"above-right inside view", view.aboveRightNeighbour(14, 1, true), &view, 1},
        {"above-right outside view", view.aboveRightNeighbour(12, 1, true), &sp.ctu(4), 7},
        {"left across ctu", TComDataCU().leftNeighbour(0), nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.found.cu, c.cu) << c.what;
        if (c.cu) {
            EXPECT_EQ(c.found.unit, c.unit) << c.what;
        }
    }
}
