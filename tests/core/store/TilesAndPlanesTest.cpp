// Tile grids and scan maps; sample planes: border extension and copies.
#include <gtest/gtest.h>

#include <numeric>

#include "StoreFixture.h"
#include "common/TComTile.h"

TEST(Tiles, ColumnAndRowSizesAndScanMaps)
{
    // This PPS claims three columns but gives no explicit widths. The matching case below expects
    // widths 2, 2, 2 over six CTUs rather than an overrun.
    TComPPS tooFewSizes = makeTiledPps({}, {});
    tooFewSizes.numTileColumnsMinus1 = 2;
    struct Case {
        const char* what;
        TComPPS pps;
        uint32_t width, height;                 // in CTUs
        std::vector<uint32_t> columnWidths, rowHeights;
        std::vector<uint32_t> tsToRs;           // empty: not checked
    };
    // Each case gives the frame size in CTUs and the expected tile sizes. For example, uniform 3
    // over 10 CTUs gives widths 3, 3 and 4.
    const Case cases[] = {
        {"no tiles", makePps(), 3, 2, {3}, {2}, {0, 1, 2, 3, 4, 5}},
        {"uniform 3 over 10", makeTiledPps({}, {}, true, 3, 1), 10, 1, {3, 3, 4}, {1}, {}},
        {"uniform 2x2 over 4x2", makeTiledPps({}, {}, true, 2, 2), 4, 2, {2, 2}, {1, 1}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"explicit 2 columns", makeTiledPps({2}, {}), 4, 2, {2, 2}, {2}, {0, 1, 4, 5, 2, 3, 6, 7}},
        {"explicit 1+2 by 1+1", makeTiledPps({1}, {1}), 3, 2, {1, 2}, {1, 1}, {0, 1, 2, 3, 4, 5}},
        {"explicit 3 columns", makeTiledPps({2, 3}, {}), 8, 1, {2, 3, 3}, {1}, {}},
        // Grids that do not fit the frame are clamped, never overrun it.
        {"more columns than ctus", makeTiledPps({}, {}, true, 5, 1), 3, 1, {1, 1, 1}, {1}, {0, 1, 2}},
        {"explicit widths overrun", makeTiledPps({3, 4}, {}), 5, 1, {1, 2, 2}, {1}, {}},
        {"zero width", makeTiledPps({0}, {}), 4, 1, {2, 2}, {1}, {}},
        {"too few explicit sizes", tooFewSizes, 6, 1, {2, 2, 2}, {1}, {}},
    };
    for (const Case& c : cases) {
        TileLayout layout;
        layout.build(c.pps, c.width, c.height);
        const uint32_t count = c.width * c.height;
        ASSERT_EQ(layout.columns, c.columnWidths.size()) << c.what;
        ASSERT_EQ(layout.rows, c.rowHeights.size()) << c.what;
        for (uint32_t row = 0; row < layout.rows; ++row) {
            for (uint32_t col = 0; col < layout.columns; ++col) {
                const TComTile& t = layout.tiles[col + row * layout.columns];
                // A tile's origin is the sum of the sizes before it. In "explicit 1+2 by 1+1",
                // tile (1, 1) starts at x0 1 and y0 1, so its first raster address is 1 * 3 + 1 =
                // 4.
                const uint32_t x0 = std::accumulate(c.columnWidths.begin(), c.columnWidths.begin() + col, 0u);
                const uint32_t y0 = std::accumulate(c.rowHeights.begin(), c.rowHeights.begin() + row, 0u);
                EXPECT_EQ(t.widthInCtus, c.columnWidths[col]) << c.what;
                EXPECT_EQ(t.heightInCtus, c.rowHeights[row]) << c.what;
                EXPECT_EQ(t.rightEdgeCol, x0 + t.widthInCtus - 1) << c.what;
                EXPECT_EQ(t.bottomEdgeRow, y0 + t.heightInCtus - 1) << c.what;
                EXPECT_EQ(t.firstCtuRsAddr, y0 * c.width + x0) << c.what;
                // Every CTU inside the tile's rectangle must map to that tile's raster-order
                // index, so the tiles cover the frame without gaps.
                for (uint32_t y = y0; y < y0 + t.heightInCtus; ++y)
                    for (uint32_t x = x0; x < x0 + t.widthInCtus; ++x)
                        EXPECT_EQ(layout.tileIdxMap[y * c.width + x], col + row * layout.columns) << c.what;
            }
        }
        // Both scan maps hold one extra entry past the last CTU, and that entry maps count to
        // count. This is why the size is count + 1.
        ASSERT_EQ(layout.ctuTsToRs.size(), count + 1) << c.what;
        EXPECT_EQ(layout.ctuTsToRs[count], count) << c.what;
        EXPECT_EQ(layout.ctuRsToTs[count], count) << c.what;
        // A round trip through both maps gives the same index back, so the two maps are inverse
        // permutations over the real CTUs.
        for (uint32_t ts = 0; ts < count; ++ts)
            EXPECT_EQ(layout.ctuRsToTs[layout.ctuTsToRs[ts]], ts) << c.what;
        // Tile scan visits tiles one after another, each in raster order.
        for (uint32_t ts = 1; ts < count; ++ts)
            EXPECT_LE(layout.tileIdxMap[layout.ctuTsToRs[ts - 1]], layout.tileIdxMap[layout.ctuTsToRs[ts]])
                << c.what;
        // In "explicit 2 columns", tile scan covers the left 2x2 tile (0, 1, 4, 5) before the
        // right one (2, 3, 6, 7).
        if (!c.tsToRs.empty()) {
            EXPECT_EQ(std::vector<uint32_t>(layout.ctuTsToRs.begin(), layout.ctuTsToRs.end() - 1), c.tsToRs)
                << c.what;
        }
    }
}

namespace {

// Each sample gets comp * 1000 + y * 40 + x, which is unique within a plane narrower than 40
// samples. A sample read from the wrong position therefore shows up.
void fillPattern(TComPicYuv& yuv)
{
    for (int comp = 0; comp < yuv.validComponents(); ++comp)
        for (int y = 0; y < yuv.height(comp); ++y)
            for (int x = 0; x < yuv.width(comp); ++x)
                yuv.origin(comp)[y * yuv.stride(comp) + x] = static_cast<Pel>(comp * 1000 + y * 40 + x);
}

}  // namespace

TEST(PicturePlanes, BorderExtensionReplicatesEdgesOnce)
{
    for (ChromaFormat format : {CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444}) {
        TComPicYuv yuv;
        ASSERT_TRUE(yuv.create(24, 16, format, 16, 16, 2, false));
        EXPECT_EQ(yuv.marginX(), 16);
        fillPattern(yuv);
        yuv.extendBorder();
        EXPECT_TRUE(yuv.isBorderExtended());
        for (int comp = 0; comp < yuv.validComponents(); ++comp) {
            // Chroma margins are the luma margin shifted by the subsampling. For example, 4:2:0
            // chroma gets 8 of the 16.
            const int mx = yuv.marginX() >> yuv.shiftX(comp);
            const int my = yuv.marginY() >> yuv.shiftY(comp);
            const int w = yuv.width(comp);
            const int h = yuv.height(comp);
            const Pel* o = yuv.origin(comp);
            const int s = yuv.stride(comp);
            for (int y = -my; y < h + my; ++y) {
                for (int x = -mx; x < w + mx; ++x) {
                    // Each margin sample must equal the nearest edge sample. For example, luma at
                    // (-3, 20) in a 16-row plane must hold the value at (0, 15), which is 600.
                    const int cy = std::min(std::max(y, 0), h - 1);
                    const int cx = std::min(std::max(x, 0), w - 1);
                    ASSERT_EQ(o[y * s + x], comp * 1000 + cy * 40 + cx)
                        << "format " << format << " comp " << comp << " at " << x << "," << y;
                }
            }
            // The whole buffer is the picture plus margins, nothing else.
            EXPECT_EQ(o - (my * s + mx), yuv.buffer(comp));
            // The buffer is h + 2 * my rows of the stride, so a margin row starts the allocation.
            EXPECT_EQ(size_t((h + 2 * my) * s), yuv.bufferSize(comp));
        }
        // Already extended: a second call leaves the margins as they are.
        yuv.origin(COMPONENT_Y)[0] = 999;
        yuv.extendBorder();
        EXPECT_EQ(yuv.origin(COMPONENT_Y)[-1], 0);
    }
}

TEST(PicturePlanes, CopyNeedsTheSameGeometry)
{
    TComPicYuv a, b, other;
    ASSERT_TRUE(a.create(24, 16, CHROMA_422, 16, 16, 2, true));
    ASSERT_TRUE(b.create(24, 16, CHROMA_422, 16, 16, 2, true));
    ASSERT_TRUE(other.create(24, 16, CHROMA_420, 16, 16, 2, true));
    fillPattern(a);
    a.extendBorder();
    // The copy carries the border-extended flag and every byte of the margins, not only the
    // picture area.
    ASSERT_TRUE(a.copyTo(b));
    EXPECT_TRUE(b.isBorderExtended());
    // 4:2:2 has three planes, so all three buffers are compared.
    for (int comp = 0; comp < 3; ++comp)
        EXPECT_TRUE(std::equal(a.buffer(comp), a.buffer(comp) + a.bufferSize(comp), b.buffer(comp)));
    // The target differs only in chroma format, and that alone makes copyTo return false.
    EXPECT_FALSE(a.copyTo(other));
}
