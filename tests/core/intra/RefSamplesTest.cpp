// Reference sample gathering, substitution and smoothing.

#include "IntraReference.h"
#include "common/IntraPrediction.h"
#include "common/TComRefSamples.h"

#include <gtest/gtest.h>

#include <string>

using namespace intraref;

namespace {

// A 16x16 plane whose sample (x, y) is 10 * y + x + 1 (all distinct and
// non-zero); the 4x4 block sits at (4, 4).
struct Plane {
    // Placing the 4x4 block at (4, 4) leaves room for all 8 above samples (columns 4..11 of row
    // 3), all 8 left samples (rows 4..11 of column 3) and the corner at (3, 3).
    static constexpr int kStride = 16;
    std::vector<Pel> samples;
    Plane() : samples(kStride * kStride)
    {
        for (int y = 0; y < kStride; ++y)
            for (int x = 0; x < kStride; ++x)
                samples[y * kStride + x] = Pel(10 * y + x + 1);
    }
    const Pel* block() const { return samples.data() + 4 * kStride + 4; }
    // Block-relative, so negative arguments reach the neighbours; at(-1, -1) is 10 * 3 + 3 + 1 =
    // 34.
    int at(int x, int y) const { return samples[(4 + y) * kStride + 4 + x]; }
};

// Flags are given per unit of unitSize samples along each 8-sample edge: eight for unitSize 1,
// four for unitSize 2, two for unitSize 4. The local arrays hold at most 8 flags.
Refs gather(const Plane& plane, int unitSize, const std::vector<bool>& left, bool corner,
            const std::vector<bool>& above, int bitDepth = 8)
{
    bool leftFlags[8], aboveFlags[8];
    for (size_t i = 0; i < left.size(); ++i)
        leftFlags[i] = left[i];
    for (size_t i = 0; i < above.size(); ++i)
        aboveFlags[i] = above[i];
    RefSampleAvailability availability;
    availability.unitSize = unitSize;
    availability.left = leftFlags;
    availability.corner = corner;
    availability.above = aboveFlags;
    // Stride 9 is 2 * 4 + 1, the layout fromGrid expects for n = 4.
    std::vector<Pel> grid(9 * 9, Pel(-1));
    fillReferenceGrid(grid.data(), 9, plane.block(), Plane::kStride, 4, 4, availability, bitDepth);
    return fromGrid(grid, 4);
}

} // namespace

TEST(RefSamples, Substitution)
{
    const Plane plane;
    auto above = [&](int x) { return plane.at(x, -1); };
    auto left = [&](int y) { return plane.at(-1, y); };

    struct Case {
        std::string name;
        int unitSize;
        std::vector<bool> left;
        bool corner;
        std::vector<bool> above;
        Refs expected;
    };
    auto refs = [](int corner, std::vector<int> a, std::vector<int> l) {
        Refs r;
        r.n = 4;
        r.corner = corner;
        r.above = std::move(a);
        r.left = std::move(l);
        return r;
    };
    // c is the true corner; a3 and l3 are the last available above and left samples in the case
    // where units 2 and 3 of both edges are missing.
    const int a0 = above(0), a3 = above(3), l0 = left(0), l3 = left(3), c = plane.at(-1, -1);
    // The expected sets follow a scan from the bottom of the left column up through the corner and
    // then along the above row: missing samples before the first available one copy it, and later
    // ones copy the nearest available sample before them. In the last case only rows 2..3 are
    // available, so rows 4..7 take left(3), while rows 0..1, the corner and all of above take
    // left(2).
    const std::vector<Case> cases = {
        { "all available", 1, std::vector<bool>(8, true), true, std::vector<bool>(8, true),
          refs(c, { above(0), above(1), above(2), above(3), above(4), above(5), above(6), above(7) },
               { left(0), left(1), left(2), left(3), left(4), left(5), left(6), left(7) }) },
        { "only above: left and corner copy the first above sample", 2, { false, false, false, false }, false,
          { true, true, true, true },
          refs(a0, { above(0), above(1), above(2), above(3), above(4), above(5), above(6), above(7) },
               std::vector<int>(8, a0)) },
        { "no below-left, no above-right", 2, { true, true, false, false }, true, { true, true, false, false },
          refs(c, { above(0), above(1), above(2), above(3), a3, a3, a3, a3 },
               { left(0), left(1), left(2), left(3), l3, l3, l3, l3 }) },
        { "missing corner takes the left sample below it", 4, { true, true }, false, { true, true },
          refs(l0, { above(0), above(1), above(2), above(3), above(4), above(5), above(6), above(7) },
               { left(0), left(1), left(2), left(3), left(4), left(5), left(6), left(7) }) },
        { "only corner", 4, { false, false }, true, { false, false },
          refs(c, std::vector<int>(8, c), std::vector<int>(8, c)) },
        { "one unit in the middle of the left column", 2, { false, true, false, false }, false, { false, false, false, false },
          refs(left(2), std::vector<int>(8, left(2)),
               { left(2), left(2), left(2), left(3), left(3), left(3), left(3), left(3) }) },
    };
    for (const Case& tc : cases) {
        const Refs got = gather(plane, tc.unitSize, tc.left, tc.corner, tc.above);
        EXPECT_EQ(got.corner, tc.expected.corner) << tc.name;
        EXPECT_EQ(got.above, tc.expected.above) << tc.name;
        EXPECT_EQ(got.left, tc.expected.left) << tc.name;
    }

    // Nothing available: mid-grey of the bit depth.
    for (auto [bitDepth, grey] : { std::pair{ 8, 128 }, std::pair{ 10, 512 } }) {
        // Each pair's grey value is 1 << (bitDepth - 1).
        const Refs none = gather(plane, 1, std::vector<bool>(8, false), false, std::vector<bool>(8, false), bitDepth);
        EXPECT_EQ(none.corner, grey);
        EXPECT_EQ(none.above, std::vector<int>(8, grey));
        EXPECT_EQ(none.left, std::vector<int>(8, grey));
    }
}

TEST(RefSamples, SmoothingFiltersMatchEquations)
{
    std::mt19937 rng(7);
    for (int n : { 4, 8, 16, 32 }) {
        const Refs r = randomRefs(n, 10, rng);
        const std::vector<Pel> src = toGrid(r);
        std::vector<Pel> dst(src.size(), Pel(-1));
        // src and dst are separate grids with the toGrid stride; dst starts at -1, and fromGrid
        // checks only the reference row and column.
        filterReferenceGrid(src.data(), dst.data(), 2 * n + 1, n, n);
        const Refs got = fromGrid(dst, n);
        const Refs expected = smooth121(r);
        EXPECT_EQ(got.corner, expected.corner) << "size " << n;
        EXPECT_EQ(got.above, expected.above) << "size " << n;
        EXPECT_EQ(got.left, expected.left) << "size " << n;
    }
    // The bilinear filter is checked once, at n = 32, the only size smoothBilinear handles; 65 is
    // 2 * 32 + 1. The generator continues from the loop above, so this set differs from its n = 32
    // set.
    const Refs r = randomRefs(32, 8, rng);
    const std::vector<Pel> src = toGrid(r);
    std::vector<Pel> dst(src.size(), Pel(-1));
    strongSmoothReferenceGrid(src.data(), dst.data(), 65, 32);
    const Refs got = fromGrid(dst, 32);
    const Refs expected = smoothBilinear(r);
    EXPECT_EQ(got.corner, expected.corner);
    EXPECT_EQ(got.above, expected.above);
    EXPECT_EQ(got.left, expected.left);
}

// The bilinear filter is chosen for 32x32 blocks only when both edges
// deviate from a straight line by less than 1 << (bitDepth - 5).
TEST(RefSamples, StrongSmoothingSelection)
{
    struct Case {
        int bitDepth;
        int aboveBend;  // added to p[31][-1] of a straight ramp
        int leftBend;   // added to p[-1][31]
        int size;
        bool allow;
        bool expectStrong;
    };
    // The deviation on each edge is twice the bend, because the ramp alone gives 0. The last two
    // cases keep straight ramps and expect no bilinear filter, once with allow false and once for
    // a 16x16 block.
    const Case cases[] = {
        { 8, 0, 0, 32, true, true },
        { 8, 3, -3, 32, true, true },    // deviation 2 * 3 = 6 < 8
        { 8, 4, 0, 32, true, false },    // deviation 8, not below 8
        { 8, 0, -4, 32, true, false },
        { 10, 15, 15, 32, true, true },  // 30 < 32
        { 10, 16, 0, 32, true, false },
        { 8, 0, 0, 32, false, false },
        { 8, 0, 0, 16, true, false },
    };
    for (const Case& c : cases) {
        const int n = c.size;
        const int span = 2 * n;
        // Straight ramps from the corner to both far ends.
        Refs r;
        r.n = n;
        // The corner scales with bit depth (40 at 8 bits, 160 at 10); the far end of the above
        // ramp, corner + 4n, reaches 168 for n = 32 at 8 bits, well inside the range.
        r.corner = 40 << (c.bitDepth - 8);
        for (int i = 0; i < span; ++i) {
            r.above.push_back(r.corner + 2 * (i + 1));
            r.left.push_back(r.corner + (i + 1));
        }
        // p[-1][-1] + p[2n-1][-1] - 2 p[n-1][-1] is 0 for a ramp; bend the middle.
        r.above[n - 1] += c.aboveBend;
        r.left[n - 1] += c.leftBend;

        TComRefSamples refSamples;
        refSamples.create(32);
        // Feed the block's references through a plane laid out around it.
        const int stride = 2 * n + 2;
        std::vector<Pel> plane(stride * (span + 1), Pel(0));
        Pel* block = plane.data() + stride + 1;
        block[-stride - 1] = Pel(r.corner);
        for (int i = 0; i < span; ++i) {
            block[-stride + i] = Pel(r.above[i]);
            block[i * stride - 1] = Pel(r.left[i]);
        }
        // Every flag is true, so no substitution happens and the reference set is the ramp exactly
        // as built.
        bool all[64];
        std::fill(all, all + 64, true);
        RefSampleAvailability availability;
        availability.left = all;
        availability.above = all;
        availability.corner = true;
        refSamples.fill(0, block, stride, n, n, availability, c.bitDepth);
        // The returned choice decides which reference filter, bilinear or [1 2 1], the filtered
        // grid below must match.
        const bool strong = refSamples.filter(0, c.allow, c.bitDepth);
        EXPECT_EQ(strong, c.expectStrong) << "bitDepth " << c.bitDepth << " bends " << c.aboveBend << "," << c.leftBend
                                          << " size " << n << " allow " << c.allow;

        // The filtered grid has the toGrid layout with stride 2n + 1.
        const int gridSize = (2 * n + 1) * (2 * n + 1);
        const std::vector<Pel> filtered(refSamples.filtered(0), refSamples.filtered(0) + gridSize);
        const Refs got = fromGrid(filtered, n);
        const Refs expected = c.expectStrong ? smoothBilinear(r) : smooth121(r);
        EXPECT_EQ(got.above, expected.above);
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.corner, expected.corner);
    }
}
