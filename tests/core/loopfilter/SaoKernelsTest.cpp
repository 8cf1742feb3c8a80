// Sample adaptive offset on one block: band offset with wrapping bands, the four edge classes
// with unavailable neighbours, clipping and excluded samples.
#include "common/SaoKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
// A block of w x h samples with a one-sample ring around it, as the edge classes need.
struct Plane {
    int width, height, stride;
    std::vector<Pel> samples;
    Plane(int w, int h, int fill = 0)
        : width(w)
        , height(h)
        , stride(w + 2)
        , samples((w + 2) * (h + 2), static_cast<Pel>(fill))
    {
    }
    // (x, y) relative to the block, -1 .. size.
    Pel& at(int x, int y) { return samples[(y + 1) * stride + x + 1]; }
    Pel* block() { return &at(0, 0); }
};

SaoNeighbours allNeighbours(bool available)
{
    SaoNeighbours n;
    n.left = n.right = n.above = n.below = available;
    n.aboveLeft = n.aboveRight = n.belowLeft = n.belowRight = available;
    return n;
}

// Ten samples along a line: one before the block, eight in it, one after. Categories of the
// eight inner samples against their two neighbours on the line:
//   10 (20,20) min -> 1;  20 (10,20) -> 3;  20 (20,25) -> 2;  25 (20,30) -> 0;
//   30 (25,25) max -> 4;  25 (30,30) min -> 1;  30 (25,10) max -> 4;  10 (30,10) -> 2.
const int kLine[10] = { 20, 10, 20, 20, 25, 30, 25, 30, 10, 10 };
const int kCategories[8] = { 1, 3, 2, 0, 4, 1, 4, 2 };
const int kOffsetVal[5] = { 0, 7, 3, -2, -5 };

// Position of line element i (0..9) for an edge class on an 8 x 8 block.
void linePosition(int edgeClass, int i, int& x, int& y)
{
    switch (edgeClass) {
    case 0:
        x = i - 1;
        y = 3;
        break; // horizontal
    case 1:
        x = 3;
        y = i - 1;
        break; // vertical
    case 2:
        x = i - 1;
        y = i - 1;
        break; // 135 degrees: up-left to down-right
    default:
        x = i - 1;
        y = 8 - i;
        break; // 45 degrees: down-left to up-right
    }
}
} // namespace

TEST(Sao, OffsetValAndBandTableWrap)
{
    int offsetVal[5];
    const int offsets[4] = { 3, 1, -2, -4 };
    saoOffsetVal(offsets, 0, offsetVal);
    EXPECT_EQ(std::vector<int>(offsetVal, offsetVal + 5), (std::vector<int> { 0, 3, 1, -2, -4 }));
    saoOffsetVal(offsets, 2, offsetVal);
    EXPECT_EQ(std::vector<int>(offsetVal, offsetVal + 5), (std::vector<int> { 0, 12, 4, -8, -16 }));

    const int val[5] = { 0, 1, 2, 3, 4 };
    int bands[32];
    saoBandTable(30, val, bands);
    for (int b = 0; b < 32; b++) {
        const int expected = b == 30 ? 1 : b == 31 ? 2 : b == 0 ? 3 : b == 1 ? 4 : 0;
        EXPECT_EQ(bands[b], expected) << "band " << b;
    }
    saoBandTable(5, val, bands);
    EXPECT_EQ(bands[4], 0);
    EXPECT_EQ(bands[5], 1);
    EXPECT_EQ(bands[8], 4);
    EXPECT_EQ(bands[9], 0);
}

TEST(Sao, BandOffsetWithWrappedBandsAndClipping)
{
    struct Case {
        int bitDepth, bandPosition, offsets[4], sample, expected;
    } cases[] = {
        // 8-bit: band = sample >> 3; bands 30, 31, 0, 1 get the four offsets
        { 8, 30, { 1, 2, 3, 4 }, 240, 241 }, // band 30
        { 8, 30, { 1, 2, 3, 4 }, 248, 250 }, // band 31
        { 8, 30, { 1, 2, 3, 4 }, 255, 255 }, // band 31, clipped
        { 8, 30, { 1, 2, 3, 4 }, 0, 3 }, // band 0
        { 8, 30, { 1, 2, 3, 4 }, 15, 19 }, // band 1
        { 8, 30, { 1, 2, 3, 4 }, 16, 16 }, // band 2: no offset
        { 8, 30, { 1, 2, 3, 4 }, 239, 239 }, // band 29: no offset
        { 8, 0, { -7, 0, 0, 0 }, 2, 0 }, // clipped at 0
        // 10-bit: band = sample >> 5
        { 10, 31, { -3, 6, 0, 0 }, 1023, 1020 }, // band 31
        { 10, 31, { -3, 6, 0, 0 }, 31, 37 }, // band 0
        { 10, 31, { -3, 6, 0, 0 }, 32, 32 }, // band 1
    };
    for (const Case& c : cases) {
        SaoBlockParams params;
        params.typeIdx = kSaoTypeBand;
        params.bandPosition = c.bandPosition;
        saoOffsetVal(c.offsets, 0, params.offsetVal);
        Plane src(1, 1), dst(1, 1, -1);
        src.at(0, 0) = static_cast<Pel>(c.sample);
        ASSERT_TRUE(saoFilterBlock(params, src.block(), src.stride, dst.block(), dst.stride, 1, 1, c.bitDepth,
            allNeighbours(false)));
        EXPECT_EQ(dst.at(0, 0), c.expected)
            << c.bitDepth << "-bit sample " << c.sample << " position " << c.bandPosition;
    }
}

TEST(Sao, EdgeCategoriesOfEveryClass)
{
    for (int edgeClass = 0; edgeClass < 4; edgeClass++) {
        for (bool ends : { true, false }) {
            SCOPED_TRACE("class " + std::to_string(edgeClass) + (ends ? "" : ", ends unavailable"));
            Plane src(8, 8, 50), dst(8, 8, -1);
            for (int i = 0; i < 10; i++) {
                int x, y;
                linePosition(edgeClass, i, x, y);
                src.at(x, y) = static_cast<Pel>(kLine[i]);
            }
            // The line's first and last elements lie in these neighbours.
            SaoNeighbours n = allNeighbours(true);
            if (!ends) {
                bool* first[4] = { &n.left, &n.above, &n.aboveLeft, &n.belowLeft };
                bool* last[4] = { &n.right, &n.below, &n.belowRight, &n.aboveRight };
                *first[edgeClass] = false;
                *last[edgeClass] = false;
            }
            saoEdgeOffset(
                src.block(), src.stride, dst.block(), dst.stride, 8, 8, edgeClass, kOffsetVal, 8, n);
            for (int i = 1; i <= 8; i++) {
                int x, y;
                linePosition(edgeClass, i, x, y);
                const bool end = i == 1 || i == 8;
                const int expected = !ends && end ? kLine[i] : kLine[i] + kOffsetVal[kCategories[i - 1]];
                EXPECT_EQ(dst.at(x, y), expected) << "element " << i;
            }
            // The ring around the block is never written.
            for (int i = -1; i <= 8; i++) {
                EXPECT_EQ(dst.at(i, -1), -1);
                EXPECT_EQ(dst.at(i, 8), -1);
                EXPECT_EQ(dst.at(-1, i), -1);
                EXPECT_EQ(dst.at(8, i), -1);
            }
        }
    }
}

TEST(Sao, EdgeClassesMatchDirectRuleForEveryAvailabilityPattern)
{
    // Against a direct transcription of the rule: a sample is offset only when both its
    // neighbours along the class direction can be read, by the category of the two signs.
    const int hPos[4][2] = { { -1, 1 }, { 0, 0 }, { -1, 1 }, { 1, -1 } };
    const int vPos[4][2] = { { 0, 0 }, { -1, 1 }, { -1, 1 }, { -1, 1 } };
    const int w = 5, h = 4;
    std::mt19937 rng(7);
    for (int bitDepth : { 8, 10 }) {
        const int maxValue = (1 << bitDepth) - 1;
        std::uniform_int_distribution<int> sample(0, maxValue);
        std::uniform_int_distribution<int> small(0, 2);
        for (int mask = 0; mask < 256; mask++) {
            const bool flags[8] = { bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8),
                bool(mask & 16), bool(mask & 32), bool(mask & 64), bool(mask & 128) };
            SaoNeighbours n;
            n.left = flags[0];
            n.right = flags[1];
            n.above = flags[2];
            n.below = flags[3];
            n.aboveLeft = flags[4];
            n.aboveRight = flags[5];
            n.belowLeft = flags[6];
            n.belowRight = flags[7];
            auto availableAt = [&](int x, int y) {
                const int cx = x < 0 ? 0 : x >= w ? 2 : 1, cy = y < 0 ? 0 : y >= h ? 2 : 1;
                const bool grid[3][3] = { { n.aboveLeft, n.above, n.aboveRight }, { n.left, true, n.right },
                    { n.belowLeft, n.below, n.belowRight } };
                return grid[cy][cx];
            };
            Plane src(w, h);
            // Mostly near-equal samples so that every category occurs, some extremes for clipping.
            for (Pel& s : src.samples)
                s = static_cast<Pel>(mask % 3 == 0 ? sample(rng) : (maxValue / 2 + small(rng)));
            src.at(1, 1) = 0;
            src.at(3, 2) = static_cast<Pel>(maxValue);
            const int offsetVal[5] = { 0, 6, 2, -2, -6 };
            for (int edgeClass = 0; edgeClass < 4; edgeClass++) {
                Plane dst(w, h, -1);
                saoEdgeOffset(src.block(), src.stride, dst.block(), dst.stride, w, h, edgeClass, offsetVal,
                    bitDepth, n);
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++) {
                        const int ax = x + hPos[edgeClass][0], ay = y + vPos[edgeClass][0];
                        const int bx = x + hPos[edgeClass][1], by = y + vPos[edgeClass][1];
                        int expected = src.at(x, y);
                        if (availableAt(ax, ay) && availableAt(bx, by)) {
                            const int a = src.at(x, y) - src.at(ax, ay), b = src.at(x, y) - src.at(bx, by);
                            int edgeIdx = 2 + (a > 0) - (a < 0) + (b > 0) - (b < 0);
                            if (edgeIdx <= 2)
                                edgeIdx = edgeIdx == 2 ? 0 : edgeIdx + 1;
                            expected = std::clamp(expected + offsetVal[edgeIdx], 0, maxValue);
                        }
                        ASSERT_EQ(dst.at(x, y), expected) << "class " << edgeClass << " availability " << mask
                                                          << " sample (" << x << "," << y << ")";
                    }
            }
        }
    }
}

TEST(Sao, KeepMaskAndInvalidType)
{
    // Excluded samples keep their source values under both band and edge offset.
    Plane src(4, 2, 100);
    for (int x = 0; x < 4; x++)
        src.at(x, 0) = static_cast<Pel>(x % 2 ? 100 : 90); // local minima at x = 0, 2
    const uint8_t keep[8] = { 1, 0, 0, 0, 0, 0, 1, 0 }; // (0, 0) and (2, 1) excluded

    SaoBlockParams band;
    band.typeIdx = kSaoTypeBand;
    band.bandPosition = 11; // 90 >> 3 = 11, 100 >> 3 = 12
    const int bandOffsets[4] = { 5, -3, 0, 0 };
    saoOffsetVal(bandOffsets, 0, band.offsetVal);
    Plane dst(4, 2, -1);
    ASSERT_TRUE(saoFilterBlock(
        band, src.block(), src.stride, dst.block(), dst.stride, 4, 2, 8, allNeighbours(true), keep, 4));
    const int bandExpected[2][4] = { { 90, 97, 95, 97 }, { 97, 97, 100, 97 } };
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(dst.at(x, y), bandExpected[y][x]) << "band (" << x << "," << y << ")";

    SaoBlockParams edge;
    edge.typeIdx = 0;
    const int edgeOffsets[4] = { 4, 0, 0, -4 };
    saoOffsetVal(edgeOffsets, 0, edge.offsetVal);
    ASSERT_TRUE(saoFilterBlock(
        edge, src.block(), src.stride, dst.block(), dst.stride, 4, 2, 8, allNeighbours(true), keep, 4));
    // Row 0 (ring value 100 at both ends): 90 min, 100 max, 90 min, 100 between 90 and 100.
    EXPECT_EQ(dst.at(0, 0), 90); // excluded
    EXPECT_EQ(dst.at(1, 0), 96);
    EXPECT_EQ(dst.at(2, 0), 94);
    EXPECT_EQ(dst.at(3, 0), 100);
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(dst.at(x, 1), 100); // flat row

    Plane untouched(4, 2, -1);
    SaoBlockParams invalid;
    invalid.typeIdx = 5;
    EXPECT_FALSE(saoFilterBlock(
        invalid, src.block(), src.stride, untouched.block(), untouched.stride, 4, 2, 8, allNeighbours(true)));
    EXPECT_TRUE(
        std::all_of(untouched.samples.begin(), untouched.samples.end(), [](Pel s) { return s == -1; }));
}
