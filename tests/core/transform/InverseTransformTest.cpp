// Inverse DCT/DST against a direct matrix product with bases derived from
// their definitions (ReferenceMatrices.h), and the production tables against
// the same bases.

#include "common/Dequant.h"
#include "common/InverseTransform.h"
#include "ReferenceMatrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// clipIntermediate is turned off only to show that a fixture actually reaches the first-stage
// clamp.
struct RefOptions {
    bool clipIntermediate = true;
};

// Returns basis row k at sample n; only the 4-point DST exists, so size is used only for the DCT.
int basis(int size, bool useDst, int k, int n)
{
    return useDst ? refmat::dst4(k, n) : refmat::dct(size, k, n);
}

// coeff[y * N + x] holds d[x][y]; returns r[y * N + x].
std::vector<int64_t> referenceInverse(const std::vector<TCoeff>& coeff, int log2Size, bool useDst,
                                      int bitDepth, bool extended, RefOptions options = {})
{
    const int n = 1 << log2Size;
    // Coefficient range: 15 bits, or bitDepth + 6 bits in extended precision when that is larger
    // (22 at 16 bits).
    const int log2Range = extended ? std::max(15, bitDepth + 6) : 15;
    const int64_t lo = -(int64_t(1) << log2Range);
    const int64_t hi = (int64_t(1) << log2Range) - 1;
    // The second-stage shift is 20 - bitDepth, but at least 11 in extended precision: 12 at 8
    // bits, 4 at 16 bits without extended precision, 11 with it.
    const int bdShift = std::max(20 - bitDepth, extended ? 11 : 0);

    std::vector<int64_t> g(n * n), r(n * n);
    // First stage, down each column x: the dot product of column x with basis sample y, rounded by
    // +64 >> 7 and clamped to the coefficient range.
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            int64_t e = 0;
            for (int k = 0; k < n; ++k)
                e += int64_t(basis(n, useDst, k, y)) * coeff[k * n + x];
            // The right shift of a negative int64 rounds toward minus infinity, so ties round up,
            // as the 64 offset intends.
            const int64_t v = (e + 64) >> 7;
            g[y * n + x] = options.clipIntermediate ? std::clamp(v, lo, hi) : v;
        }
    }
    // Second stage, along each row of g, rounded with half of 1 << bdShift; int64 keeps even
    // unclipped sums from overflowing.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int64_t s = 0;
            for (int k = 0; k < n; ++k)
                s += int64_t(basis(n, useDst, k, x)) * g[y * n + k];
            r[y * n + x] = (s + (int64_t(1) << (bdShift - 1))) >> bdShift;
        }
    }
    return r;
}

// Each TCoeff is widened to int64 before comparison, so a wrapped value cannot match by accident.
void expectSameBlock(const std::vector<TCoeff>& actual, const std::vector<int64_t>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(int64_t(actual[i]), expected[i]) << what << " at index " << i;
}

struct Case {
    int log2Size;
    bool useDst;
};

// The DST only at 4x4, the DCT at every size from 4x4 to 32x32.
const Case kCases[] = { { 2, true }, { 2, false }, { 3, false }, { 4, false }, { 5, false } };

} // namespace

TEST(TransformBases, FollowTheCosineAndSineDefinitions)
{
    // The standard's integer magnitudes stay near the cosine they approximate, and the derived
    // 32-point basis is orthogonal up to that rounding (norms 32 * 64^2).
    for (int m = 1; m <= 32; ++m)
        EXPECT_NEAR(refmat::kCosMagnitude[m], 64.0 * std::sqrt(2.0) * std::cos(m * std::acos(-1.0) / 64), 1.5)
            << "m " << m;
    // Pairwise dot products of the 32 basis rows: each norm must be within 0.5% of 32 * 64^2, and
    // each cross product at most 400 in magnitude.
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            int dot = 0;
            for (int n = 0; n < 32; ++n)
                dot += refmat::dct32(i, n) * refmat::dct32(j, n);
            if (i == j)
                EXPECT_NEAR(dot, 32 * 64 * 64, 32 * 64 * 64 / 200) << "row " << i;
            else
                EXPECT_LE(std::abs(dot), 400) << "rows " << i << ", " << j;
        }

    // The production tables are these bases.
    for (int k = 0; k < 32; ++k)
        for (int n = 0; n < 32; ++n) {
            // Every smaller table is checked against its own-size reference inside the same 32x32
            // loop.
            ASSERT_EQ(g_dct32[k][n], refmat::dct(32, k, n)) << k << "," << n;
            if (k < 16 && n < 16)
                ASSERT_EQ(g_dct16[k][n], refmat::dct(16, k, n)) << k << "," << n;
            if (k < 8 && n < 8)
                ASSERT_EQ(g_dct8[k][n], refmat::dct(8, k, n)) << k << "," << n;
            if (k < 4 && n < 4) {
                ASSERT_EQ(g_dct4[k][n], refmat::dct(4, k, n)) << k << "," << n;
                ASSERT_EQ(g_dst4[k][n], refmat::dst4(k, n)) << k << "," << n;
            }
        }
}

TEST(InverseTransform, MatchesMatrixProductOnRandomBlocks)
{
    // A fixed seed keeps the random blocks reproducible.
    std::mt19937 rng(1234);
    for (const Case& c : kCases) {
        const int count = 1 << (2 * c.log2Size);
        for (int bitDepth : { 8, 9, 10, 12 }) {
            // Typical magnitudes, then the full 16-bit range.
            for (int magnitude : { 300, 32768 }) {
                // For magnitude 32768 the range is -32768 to 32767, the full 16-bit coefficient
                // range.
                std::uniform_int_distribution<int> dist(-magnitude, magnitude - 1);
                for (int trial = 0; trial < 8; ++trial) {
                    std::vector<TCoeff> block(count);
                    for (TCoeff& v : block)
                        v = dist(rng);
                    // The reference runs first because inverseTransform2D overwrites the block in
                    // place.
                    const auto expected = referenceInverse(block, c.log2Size, c.useDst, bitDepth, false);
                    inverseTransform2D(block.data(), c.log2Size, c.useDst, bitDepth, false);
                    SCOPED_TRACE(testing::Message() << "log2Size " << c.log2Size << " dst " << c.useDst
                                                    << " bitDepth " << bitDepth << " magnitude " << magnitude);
                    expectSameBlock(block, expected, "residual");
                }
            }
        }
    }
}

TEST(InverseTransform, ExtendedPrecisionMatchesMatrixProduct)
{
    std::mt19937 rng(99);
    for (const Case& c : kCases) {
        const int count = 1 << (2 * c.log2Size);
        for (int bitDepth : { 12, 16 }) {
            // The extended coefficient range: 18 bits at 12-bit depth, 22 bits at 16-bit depth.
            const int log2Range = bitDepth + 6;
            std::uniform_int_distribution<int> dist(-(1 << log2Range), (1 << log2Range) - 1);
            for (int trial = 0; trial < 4; ++trial) {
                std::vector<TCoeff> block(count);
                for (TCoeff& v : block)
                    v = dist(rng);
                const auto expected = referenceInverse(block, c.log2Size, c.useDst, bitDepth, true);
                inverseTransform2D(block.data(), c.log2Size, c.useDst, bitDepth, true);
                SCOPED_TRACE(testing::Message() << "log2Size " << c.log2Size << " bitDepth " << bitDepth);
                expectSameBlock(block, expected, "residual");
            }
        }
    }
}

// Extreme inputs overflow the 16-bit intermediate; the result must be the
// clipped one, which differs from the unclipped product.
TEST(InverseTransform, ClipsIntermediatesOfExtremeInputs)
{
    for (const Case& c : kCases) {
        const int n = 1 << c.log2Size;
        std::vector<TCoeff> block(n * n);
        // Each column matches the signs of the first basis rows at y = 0 so
        // the first stage sums beyond 16 bits.
        for (int k = 0; k < n; ++k)
            for (int x = 0; x < n; ++x)
                block[k * n + x] = basis(n, c.useDst, k, 0) >= 0 ? 32767 : -32768;
        const auto clipped = referenceInverse(block, c.log2Size, c.useDst, 8, false);
        const auto unclipped = referenceInverse(block, c.log2Size, c.useDst, 8, false, { false });
        // If clipping changed nothing, the block could not tell a clamping kernel from one that
        // does not clamp.
        ASSERT_NE(clipped, unclipped) << "fixture does not reach the clipping, log2Size " << c.log2Size;
        inverseTransform2D(block.data(), c.log2Size, c.useDst, 8, false);
        SCOPED_TRACE(testing::Message() << "log2Size " << c.log2Size << " dst " << c.useDst);
        expectSameBlock(block, clipped, "residual");
    }
}

// A lone DC coefficient of 64 gives a flat block of 1 at 8 bits for every
// DCT size (64 * 64 >> 7 = 32, 64 * 32 rounded >> 12 = 1), 2 at 10 bits
// (>> 10) and 8 at 12 bits (>> 8).
TEST(InverseTransform, DcOnlyBlockIsFlat)
{
    for (int log2Size = 2; log2Size <= 5; ++log2Size) {
        for (auto [bitDepth, expected] : { std::pair{ 8, 1 }, std::pair{ 10, 2 }, std::pair{ 12, 8 } }) {
            const int n = 1 << log2Size;
            std::vector<TCoeff> block(n * n, 0);
            // A lone DC coefficient; the test comment traces its results at 8, 10 and 12 bits.
            block[0] = 64;
            inverseTransform2D(block.data(), log2Size, false, bitDepth, false);
            for (int i = 0; i < n * n; ++i)
                ASSERT_EQ(block[i], expected) << "log2Size " << log2Size << " bitDepth " << bitDepth << " index " << i;
        }
    }
}

TEST(InverseTransform, SecondStageShift)
{
    // The expected values follow 20 - bitDepth with a floor of 11 in extended precision: 8 bits
    // gives 12 either way, 16 bits gives 4 without extended precision and 11 with it.
    EXPECT_EQ(inverseTransformShift(8, false), 12);
    EXPECT_EQ(inverseTransformShift(12, false), 8);
    EXPECT_EQ(inverseTransformShift(8, true), 12);
    EXPECT_EQ(inverseTransformShift(16, true), 11);
    EXPECT_EQ(inverseTransformShift(16, false), 4);
}

// The sparse kernel against the plain one: the plain kernel gets the corner
// with zeros around it, the sparse one the same corner with garbage around
// it, which it must not read.
TEST(InverseTransform, SparseKernelMatchesPlainKernel)
{
    struct Precision {
        int bitDepth;
        bool extended;
    };
    // 16 bits appears without extended precision too, where the range stays at 15 bits and the
    // second-stage shift falls to 4.
    const Precision precisions[]
        = { { 8, false }, { 10, false }, { 12, false }, { 16, false }, { 12, true }, { 16, true } };
    std::mt19937 rng(4321);
    for (const Case& c : kCases) {
        const int n = 1 << c.log2Size;
        // Fixed edge corners (one sample, one full column, one full row, the whole block, 2x1,
        // 1x2) plus six random ones.
        std::vector<std::pair<int, int>> corners
            = { { 1, 1 }, { 1, n }, { n, 1 }, { n, n }, { 2, 1 }, { 1, 2 } };
        std::uniform_int_distribution<int> side(1, n);
        for (int i = 0; i < 6; ++i)
            corners.emplace_back(side(rng), side(rng));
        for (const Precision& p : precisions) {
            const int log2Range = maxLog2TrDynamicRange(p.bitDepth, p.extended);
            const TCoeff lo = coeffMinimum(log2Range);
            const TCoeff hi = coeffMaximum(log2Range);
            // Random values over the whole coefficient range for this precision.
            std::uniform_int_distribution<TCoeff> full(lo, hi);
            std::uniform_int_distribution<TCoeff> small(-300, 300);
            for (auto [width, height] : corners) {
                // Random full-range values, small values, and the range bounds.
                for (int fill = 0; fill < 4; ++fill) {
                    std::vector<TCoeff> plain(n * n, 0);
                    // Outside the corner the sparse input holds 0x1234567, so any read there would
                    // change the result.
                    std::vector<TCoeff> sparse(n * n, 0x1234567);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            // fill 0 draws full-range values, 1 small values, 2 the range maximum
                            // and 3 the range minimum.
                            TCoeff v = fill == 0 ? full(rng) : fill == 1 ? small(rng) : fill == 2 ? hi : lo;
                            // About a third of the small values become zero, so the corner also
                            // holds zeros inside it.
                            if (fill == 1 && rng() % 3 == 0)
                                v = 0;
                            plain[y * n + x] = sparse[y * n + x] = v;
                        }
                    }
                    inverseTransform2D(plain.data(), c.log2Size, c.useDst, p.bitDepth, p.extended);
                    inverseTransform2DSparse(
                        sparse.data(), c.log2Size, c.useDst, p.bitDepth, p.extended, width, height);
                    SCOPED_TRACE(testing::Message()
                        << "log2Size " << c.log2Size << " dst " << c.useDst << " bitDepth " << p.bitDepth
                        << " extended " << p.extended << " corner " << width << "x" << height << " fill "
                        << fill);
                    // The whole block is compared, so the sparse kernel must also overwrite the
                    // garbage outside the corner with the same residual as the plain kernel.
                    ASSERT_EQ(sparse, plain);
                }
            }
        }
    }
}
