// Planar, DC and angular kernels against the test-side equations on
// random reference samples.

#include "IntraReference.h"
#include "common/IntraPrediction.h"

#include <gtest/gtest.h>

using namespace intraref;

namespace {

std::vector<int> runKernel(const Refs& r, int mode, bool edgeFilter, int bitDepth)
{
    const int n = r.n;
    const std::vector<Pel> grid = toGrid(r);
    const ptrdiff_t stride = 2 * n + 1;
    // Destination wider than the block; the margin must stay untouched.
    const int dstStride = n + 5;
    std::vector<Pel> dst(dstStride * n, Pel(-7));
    const Pel* origin = grid.data() + stride + 1;
    if (mode == 0)
        predictPlanar(origin, stride, dst.data(), dstStride, n);
    else if (mode == 1)
        predictDc(origin, stride, dst.data(), dstStride, n, edgeFilter);
    else
        predictAngular(origin, stride, dst.data(), dstStride, n, mode, edgeFilter, bitDepth);
    std::vector<int> out(n * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < dstStride; ++x) {
            if (x < n)
                out[y * n + x] = dst[y * dstStride + x];
            else
                EXPECT_EQ(dst[y * dstStride + x], -7) << "write outside the block at " << x << "," << y;
        }
    }
    return out;
}

} // namespace

TEST(IntraKernels, EveryModeMatchesEquationsOnRandomReferences)
{
    std::mt19937 rng(2024);
    for (int n : { 4, 8, 16, 32 }) {
        for (int bitDepth : { 8, 10 }) {
            for (int trial = 0; trial < 3; ++trial) {
                const Refs r = randomRefs(n, bitDepth, rng);
                for (int mode = 0; mode <= 34; ++mode) {
                    for (bool edgeFilter : { false, true }) {
                        SCOPED_TRACE(testing::Message() << "size " << n << " mode " << mode << " edge " << edgeFilter
                                                        << " bitDepth " << bitDepth);
                        ASSERT_EQ(runKernel(r, mode, edgeFilter, bitDepth), predict(r, mode, edgeFilter, bitDepth));
                    }
                }
            }
        }
    }
}

// Extreme references drive the gradient filter of modes 10 and 26 out of
// the sample range on both sides; the result is clipped.
TEST(IntraKernels, GradientFilterClipsToSampleRange)
{
    for (int bitDepth : { 8, 10 }) {
        const int maxVal = (1 << bitDepth) - 1;
        for (int mode : { 10, 26 }) {
            Refs r;
            r.n = 8;
            r.corner = 0;
            r.above.assign(16, maxVal);
            r.left.assign(16, maxVal);
            const std::vector<int> high = runKernel(r, mode, true, bitDepth);
            EXPECT_EQ(high[0], maxVal);
            EXPECT_EQ(high, predict(r, mode, true, bitDepth));

            r.corner = maxVal;
            r.above.assign(16, 0);
            r.left.assign(16, 0);
            const std::vector<int> low = runKernel(r, mode, true, bitDepth);
            EXPECT_EQ(low[0], 0);
            EXPECT_EQ(low, predict(r, mode, true, bitDepth));
        }
    }
}

// Hand-worked 4x4 values: DC with and without its edge filter, and the
// pure vertical and horizontal copies.
TEST(IntraKernels, HandWorkedBlocks)
{
    Refs r;
    r.n = 4;
    r.corner = 50;
    r.above = { 100, 100, 100, 100, 0, 0, 0, 0 };
    r.left = { 20, 20, 20, 20, 0, 0, 0, 0 };
    // dcVal = (400 + 80 + 4) >> 3 = 60
    const std::vector<int> flatDc(16, 60);
    EXPECT_EQ(runKernel(r, 1, false, 8), flatDc);
    std::vector<int> filteredDc = flatDc;
    filteredDc[0] = (20 + 120 + 100 + 2) >> 2;            // 60
    for (int x = 1; x < 4; ++x)
        filteredDc[x] = (100 + 180 + 2) >> 2;             // 70
    for (int y = 1; y < 4; ++y)
        filteredDc[y * 4] = (20 + 180 + 2) >> 2;          // 50
    EXPECT_EQ(runKernel(r, 1, true, 8), filteredDc);

    // Vertical: every row copies the above samples; with the gradient
    // filter column 0 becomes 100 + ((20 - 50) >> 1) = 85.
    std::vector<int> vertical(16, 100);
    EXPECT_EQ(runKernel(r, 26, false, 8), vertical);
    for (int y = 0; y < 4; ++y)
        vertical[y * 4] = 85;
    EXPECT_EQ(runKernel(r, 26, true, 8), vertical);

    // Horizontal: every column copies the left samples; row 0 becomes
    // 20 + ((100 - 50) >> 1) = 45 with the filter.
    std::vector<int> horizontal(16, 20);
    EXPECT_EQ(runKernel(r, 10, false, 8), horizontal);
    for (int x = 0; x < 4; ++x)
        horizontal[x] = 45;
    EXPECT_EQ(runKernel(r, 10, true, 8), horizontal);
}
