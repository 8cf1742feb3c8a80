// When references are filtered and edge filters apply, the chroma mode
// derivation, and the whole block prediction of TComPrediction.

#include "IntraReference.h"
#include "common/IntraTables.h"
#include "common/TComPrediction.h"

#include <gtest/gtest.h>

using namespace intraref;

// Checks usesFilteredReference against the block size, the mode and component, the chroma format
// and the smoothing-disabled flag.
TEST(IntraDecisions, ReferenceFiltering)
{
    struct Case {
        int mode, size, compIdx, chromaFormatIdc;
        bool smoothingDisabled;
        bool expected;
    };
    // The expected values follow the smallest distance from the mode to 26 or 10, which must
    // exceed 7 at size 8, 1 at 16 and 0 at 32. For example, mode 2 at size 8 gives min(24, 8) = 8
    // > 7, so it is filtered. Sizes 4 and 64 are never filtered. For chroma, only 4:4:4 is
    // filtered.
    const Case cases[] = {
        { 0, 4, 0, 1, false, false },   // 4x4 never
        { 0, 8, 0, 1, false, true },    // planar: distance 10
        { 1, 16, 0, 1, false, false },  // never DC
        { 2, 8, 0, 1, false, true },    // distance 8 > 7
        { 18, 8, 0, 1, false, true },
        { 17, 8, 0, 1, false, false },  // 7, not above 7
        { 9, 8, 0, 1, false, false },
        { 11, 16, 0, 1, false, false }, // 1, not above 1
        { 12, 16, 0, 1, false, true },
        { 10, 32, 0, 1, false, false }, // 0
        { 11, 32, 0, 1, false, true },
        { 26, 32, 0, 1, false, false },
        { 18, 64, 0, 1, false, false },
        { 2, 8, 1, 1, false, false },   // chroma 4:2:0
        { 2, 8, 2, 2, false, false },   // chroma 4:2:2
        { 2, 8, 1, 3, false, true },    // chroma 4:4:4
        { 2, 8, 0, 1, true, false },    // smoothing disabled
        { 2, 8, 2, 3, true, false },
    };
    for (const Case& c : cases) {
        IntraPredParams p;
        p.mode = c.mode;
        p.compIdx = c.compIdx;
        p.chromaFormatIdc = c.chromaFormatIdc;
        p.intraSmoothingDisabled = c.smoothingDisabled;
        EXPECT_EQ(TComPrediction::usesFilteredReference(c.size, p), c.expected)
            << "mode " << c.mode << " size " << c.size << " comp " << c.compIdx << " format " << c.chromaFormatIdc;
    }
}

TEST(IntraDecisions, EdgeFilters)
{
    struct Case {
        int mode, size, compIdx;
        bool implicitRdpcm, bypass;
        bool expectDc, expectGradient;
    };
    // The DC filter applies to mode 1 in luma below size 32. The gradient filter applies to modes
    // 26 and 10 in luma below 32, unless implicit RDPCM and bypass are both set. Either flag alone
    // leaves it on.
    const Case cases[] = {
        { 1, 16, 0, false, false, true, false },
        { 1, 32, 0, false, false, false, false },
        { 1, 8, 1, false, false, false, false },
        { 1, 8, 0, true, true, true, false },    // DC filter is not tied to RDPCM
        { 26, 16, 0, false, false, false, true },
        { 10, 4, 0, false, false, false, true },
        { 26, 32, 0, false, false, false, false },
        { 10, 8, 2, false, false, false, false },
        { 10, 8, 0, true, true, false, false },  // implicit RDPCM bypass block
        { 10, 8, 0, true, false, false, true },
        { 26, 8, 0, false, true, false, true },
        { 18, 8, 0, false, false, false, false },
    };
    for (const Case& c : cases) {
        IntraPredParams p;
        p.mode = c.mode;
        p.compIdx = c.compIdx;
        p.implicitRdpcm = c.implicitRdpcm;
        p.transquantBypass = c.bypass;
        EXPECT_EQ(TComPrediction::usesDcEdgeFilter(c.size, p), c.expectDc) << "mode " << c.mode << " size " << c.size;
        EXPECT_EQ(TComPrediction::usesGradientEdgeFilter(c.size, p), c.expectGradient)
            << "mode " << c.mode << " size " << c.size << " comp " << c.compIdx;
    }
}

TEST(IntraDecisions, ChromaModeDerivation)
{
    struct Case {
        int chromaDir, lumaMode, chromaFormatIdc, expected;
    };
    // Direction 36 takes the luma mode. In 4:2:2 the result goes through the remapping, as do
    // explicit directions 34 and 18, while 0, 1 and 26 map to themselves. In 4:2:0 and 4:4:4 the
    // mode passes through unchanged.
    const Case cases[] = {
        { 36, 10, 2, 10 },  // DM in 4:2:2 with luma 10 maps to 10
        { 36, 10, 1, 10 },
        { 36, 5, 2, 2 },
        { 36, 7, 2, 5 },
        { 26, 3, 2, 26 },
        { 34, 0, 2, 31 },
        { 18, 0, 2, 21 },
        { 34, 0, 1, 34 },
        { 36, 30, 3, 30 },
        { 1, 20, 2, 1 },
        { 0, 20, 2, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(deriveChromaIntraMode(c.chromaDir, c.lumaMode, c.chromaFormatIdc), c.expected)
            << "dir " << c.chromaDir << " luma " << c.lumaMode << " format " << c.chromaFormatIdc;
}

namespace {

// A plane holding the references of a size x size block at (1, 1), all
// neighbours available.
struct Neighbourhood {
    // n is the block size. The stride and row count are 2n + 1: one column or row for the corner
    // and the left or above references, plus 2n samples along each side.
    int n;
    int stride;
    std::vector<Pel> plane;
    // Availability flags, all true; 128 entries cover 2n references for n up to 64.
    bool all[128];

    // The corner goes at the above-left of the block, with 2n above samples along row 0 and 2n
    // left samples down column 0. For n = 4 the stride is 9, above[7] lands at index 8, the end of
    // row 0, and left[7] at index 72, the start of the last row.
    explicit Neighbourhood(const Refs& r) : n(r.n), stride(2 * r.n + 1), plane(stride * (2 * r.n + 1), Pel(0))
    {
        std::fill(all, all + 128, true);
        Pel* b = block();
        b[-stride - 1] = Pel(r.corner);
        for (int i = 0; i < 2 * n; ++i) {
            b[-stride + i] = Pel(r.above[i]);
            b[i * stride - 1] = Pel(r.left[i]);
        }
    }
    Pel* block() { return plane.data() + stride + 1; }
    // Every left and above flag and the corner are marked available.
    RefSampleAvailability availability() const
    {
        RefSampleAvailability a;
        a.left = all;
        a.above = all;
        a.corner = true;
        return a;
    }
};

// Builds the neighbourhood and predicts into a packed n x n buffer prefilled with -1. It returns
// ints so the result compares directly with the vector from predict.
std::vector<int> predictBlock(TComPrediction& prediction, const Refs& r, const IntraPredParams& params)
{
    Neighbourhood hood(r);
    std::vector<Pel> dst(r.n * r.n, Pel(-1));
    prediction.predIntraBlock(hood.block(), hood.stride, hood.availability(), r.n, params, dst.data(), r.n);
    return std::vector<int>(dst.begin(), dst.end());
}

} // namespace

// On these references the bilinear and 1-2-1 smoothings give different predictions. So the
// expected outputs and lastUsedStrongSmoothing together show which one the block path took.
TEST(IntraBlockPrediction, StrongSmoothingOnFlat32x32Mode18)
{
    // Straight ramps with a small bump: flat enough for 8-bit luma.
    Refs r;
    r.n = 32;
    r.corner = 100;
    // The above row rises from 100 by about 1 per sample with a bump of up to 2. The left column
    // falls by one every two samples.
    for (int i = 0; i < 64; ++i) {
        r.above.push_back(100 + i + (i % 3));
        r.left.push_back(100 - i / 2 + (i % 2));
    }
    TComPrediction prediction;
    prediction.initIntraPrediction(32);
    IntraPredParams params;
    params.mode = 18;
    params.strongIntraSmoothing = true;
    EXPECT_EQ(predictBlock(prediction, r, params), predict(smoothBilinear(r), 18, true, 8));
    EXPECT_TRUE(prediction.lastUsedStrongSmoothing());

    params.strongIntraSmoothing = false;
    const std::vector<int> weak = predictBlock(prediction, r, params);
    EXPECT_EQ(weak, predict(smooth121(r), 18, true, 8));
    EXPECT_FALSE(prediction.lastUsedStrongSmoothing());
    EXPECT_NE(weak, predict(smoothBilinear(r), 18, true, 8));
}

// Every mode and size on random references, through the whole block path
// with its filter decisions for luma, 4:2:0 chroma and 4:4:4 chroma.
TEST(IntraBlockPrediction, WholePathMatchesEquations)
{
    std::mt19937 rng(5);
    TComPrediction prediction;
    prediction.initIntraPrediction(32);
    struct Component {
        int compIdx, chromaFormatIdc;
    };
    for (const Component comp : { Component{ 0, 1 }, Component{ 1, 1 }, Component{ 2, 3 } }) {
        for (int n : { 4, 8, 16, 32 }) {
            const Refs r = randomRefs(n, 8, rng);
            for (int mode = 0; mode <= 34; ++mode) {
                IntraPredParams params;
                params.compIdx = comp.compIdx;
                params.chromaFormatIdc = comp.chromaFormatIdc;
                params.mode = mode;
                params.strongIntraSmoothing = true; // random edges are not flat
                // Mirrors the ReferenceFiltering rule. For example, n = 16 with mode 12 gives
                // min(14, 2) = 2 > 1, so it is filtered. The expected output uses 1-2-1 smoothing
                // even though strong smoothing is requested.
                const bool filtered = (comp.compIdx == 0 || comp.chromaFormatIdc == 3) && mode != 1 && n > 4
                                      && std::min(std::abs(mode - 26), std::abs(mode - 10)) > (n == 8 ? 7 : n == 16 ? 1 : 0);
                // Edge filters are expected only for luma below size 32.
                const bool edge = comp.compIdx == 0 && n < 32;
                const Refs used = filtered ? smooth121(r) : r;
                std::vector<int> expected = predict(used, mode, edge, 8);
                SCOPED_TRACE(testing::Message() << "comp " << comp.compIdx << " size " << n << " mode " << mode);
                // Stops at the first mismatching block; the scoped trace names its component, size
                // and mode.
                ASSERT_EQ(predictBlock(prediction, r, params), expected);
            }
        }
    }
}

// With implicit RDPCM on a bypass block, modes 26 and 10 predict by plain
// copies of the top row or left column.
TEST(IntraBlockPrediction, ImplicitRdpcmBypassCopiesReferences)
{
    std::mt19937 rng(11);
    const Refs r = randomRefs(8, 8, rng);
    TComPrediction prediction;
    prediction.initIntraPrediction(32);
    IntraPredParams params;
    params.implicitRdpcm = true;
    params.transquantBypass = true;

    // Mode 26 repeats the above row in every row, and mode 10 then repeats each left sample across
    // its row, with no edge filter.
    params.mode = 26;
    std::vector<int> expected(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected[y * 8 + x] = r.above[x];
    EXPECT_EQ(predictBlock(prediction, r, params), expected);

    params.mode = 10;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected[y * 8 + x] = r.left[y];
    EXPECT_EQ(predictBlock(prediction, r, params), expected);

    // Without bypass the gradient filter changes the first row.
    params.transquantBypass = false;
    EXPECT_NE(predictBlock(prediction, r, params), expected);
}
