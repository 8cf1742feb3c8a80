// z-scan tables and prediction-unit geometry against direct computations.
#include <gtest/gtest.h>

#include <set>

#include "StoreFixture.h"
#include "common/CodingTables.h"
#include "common/TComDataCUPartition.h"

// For each depth the CTU is a side x side grid of units, and both tables must agree with
// mortonIndex, so each is the inverse of the other. rasterToPel gives a unit's top-left sample: at
// depth 2 units are 16 samples, so raster 5 (x 1, y 1) sits at (16, 16).
TEST(CodingTables, ZscanMatchesMortonOrderForEveryDepth)
{
    for (uint32_t depth = 0; depth <= 4; ++depth) {
        CodingTables tables;
        ASSERT_TRUE(tables.init(64, 64, depth));
        const uint32_t side = 1u << depth;
        const uint32_t unit = 64 >> depth;
        // Depth 4 gives 16 x 16 = 256 units.
        EXPECT_EQ(tables.unitsPerCtu, side * side);
        for (uint32_t y = 0; y < side; ++y) {
            for (uint32_t x = 0; x < side; ++x) {
                const uint32_t raster = y * side + x;
                const uint32_t z = mortonIndex(x, y);
                EXPECT_EQ(tables.zscanToRaster[z], raster) << "depth " << depth;
                EXPECT_EQ(tables.rasterToZscan[raster], z) << "depth " << depth;
                EXPECT_EQ(tables.rasterToPelX[raster], x * unit);
                EXPECT_EQ(tables.rasterToPelY[raster], y * unit);
            }
        }
    }
}

// log2BlockSize covers sides 0 to 64. The powers of two from 4 to 64 map to 0..4 (16 gives 2), and
// every other side, 0 and 2 included, maps to -1.
TEST(CodingTables, BlockSizeLog2AndRejectedDepths)
{
    CodingTables tables;
    for (int side = 0; side <= 64; ++side) {
        int expected = -1;
        for (int log2 = 2; log2 <= 6; ++log2)
            if (side == (1 << log2))
                expected = log2 - 2;
        EXPECT_EQ(tables.log2BlockSize[side], expected) << side;
    }
    // 32 >> 3 gives 4-sample units.
    ASSERT_TRUE(tables.init(32, 32, 3));
    // Depth 5 on 64 would give 32 x 32 units.
    EXPECT_FALSE(tables.init(64, 64, 5));   // more than 16 x 16 units
    // 16 >> 5 is 0 samples.
    EXPECT_FALSE(tables.init(16, 16, 5));   // unit narrower than a sample
    // Refused calls leave the tables of the last accepted init.
    EXPECT_EQ(tables.totalDepth, 3u);       // unchanged by the refused calls
    EXPECT_EQ(tables.unitSize, 4u);
}

namespace {

// Units (CU-relative z indices) inside a rectangle of a CU with side units per row.
std::set<uint32_t> unitsInRect(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h)
{
    // The result is a set of CU-relative z indices, so the order in which the rectangle's units
    // are visited does not matter.
    std::set<uint32_t> units;
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x)
            units.insert(mortonIndex(x, y));
    return units;
}

// Positions and sizes count in quarters of the CU side, 4 being the whole side.
struct PuRect {
    uint32_t x, y, w, h;  // in quarters of the CU side
};

// PU rectangles per mode in sixteenths of the CU side would be exact for
// AMP; quarters suffice since AMP edges fall on quarter lines.
const std::vector<PuRect>& rectsOf(int mode)
{
    // Indexed by partition mode 0..7: 2Nx2N, 2NxN, Nx2N and NxN, then the asymmetric modes whose
    // split lies one quarter from the top, bottom, left or right.
    static const std::vector<PuRect> kRects[8] = {
        {{0, 0, 4, 4}},
        {{0, 0, 4, 2}, {0, 2, 4, 2}},
        {{0, 0, 2, 4}, {2, 0, 2, 4}},
        {{0, 0, 2, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 2, 2}},
        {{0, 0, 4, 1}, {0, 1, 4, 3}},
        {{0, 0, 4, 3}, {0, 3, 4, 1}},
        {{0, 0, 1, 4}, {1, 0, 3, 4}},
        {{0, 0, 3, 4}, {3, 0, 1, 4}},
    };
    return kRects[mode];
}

}  // namespace

TEST(PuGeometry, RunsAndOffsetsCoverExactlyThePuRectangle)
{
    // Sides of 4, 8 and 16 units give CUs of 16, 32 and 64 samples. quarter turns quarter-side
    // rectangles into units, 1 unit at side 4.
    for (uint32_t side : {4u, 8u, 16u}) {
        const uint32_t cuUnits = side * side;
        const uint32_t cuSamples = side * 4;
        for (int mode = PART_2Nx2N; mode <= PART_nRx2N; ++mode) {
            const std::vector<PuRect>& rects = rectsOf(mode);
            ASSERT_EQ(puCountOf(mode), static_cast<int>(rects.size()));
            std::set<uint32_t> covered;
            for (uint32_t pu = 0; pu < rects.size(); ++pu) {
                const PuRect& q = rects[pu];
                const uint32_t quarter = side / 4;
                const std::set<uint32_t> expected =
                    unitsInRect(q.x * quarter, q.y * quarter, q.w * quarter, q.h * quarter);
                const PuGeometry g = puGeometryOf(mode, pu, cuSamples, cuSamples, cuUnits);
                EXPECT_EQ(g.offset, mortonIndex(q.x * quarter, q.y * quarter)) << mode << "/" << pu;
                EXPECT_EQ(g.width, q.w * cuSamples / 4) << mode << "/" << pu;
                EXPECT_EQ(g.height, q.h * cuSamples / 4) << mode << "/" << pu;
                // The offset must also equal pu * puOffsetEntry(mode) * cuUnits / 16. For 2NxN in
                // a 16-unit CU, PU 1 starts at unit 8, so the entry is 8.
                EXPECT_EQ(pu * puOffsetEntry(mode) * cuUnits / 16, g.offset) << mode << "/" << pu;

                std::set<uint32_t> written;
                // Runs are start and length pairs relative to the PU offset. Set equality catches
                // units missed or written outside the rectangle, though not a unit written twice.
                const PuRuns runs = puRunsOf(mode, cuUnits, pu);
                for (int i = 0; i < runs.count; ++i)
                    for (uint32_t u = 0; u < runs.length[i]; ++u)
                        written.insert(g.offset + runs.start[i] + u);
                EXPECT_EQ(written, expected) << "mode " << mode << " pu " << pu << " side " << side;
                covered.insert(written.begin(), written.end());
            }
            // Together with the per-PU equality, full coverage shows that the PUs tile the CU.
            EXPECT_EQ(covered.size(), cuUnits) << "mode " << mode;
            // A PU index equal to the PU count yields no runs.
            EXPECT_EQ(puRunsOf(mode, cuUnits, static_cast<uint32_t>(rects.size())).count, 0);
        }
    }
    // PART_NOT_SET has no PUs and no runs.
    EXPECT_EQ(puCountOf(PART_NOT_SET), 0);
    EXPECT_EQ(puRunsOf(PART_NOT_SET, 16, 0).count, 0);
}
