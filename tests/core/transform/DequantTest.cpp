// Scaling of coefficient levels and the chroma QP mapping, with expected
// values worked out by hand from the scaling equation.

#include "common/Dequant.h"
#include "common/TComScalingList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TCoeff scaleOne(TCoeff level, int qp, int bitDepth, int log2Size, bool extended)
{
    const int n = 1 << log2Size;
    std::vector<TCoeff> block(n * n, 0);
    block[0] = level;
    DequantParams p;
    p.log2Size = log2Size;
    p.qp = qp;
    p.bitDepth = bitDepth;
    p.extendedPrecision = extended;
    dequantizeBlock(block.data(), block.data(), p);
    return block[0];
}

} // namespace

TEST(Dequant, FlatScalingAndClipping)
{
    struct Case {
        TCoeff level;
        int qp, bitDepth, log2Size;
        bool extended;
        TCoeff expected;
    };
    // bdShift = bitDepth + log2Size + 10 - range; value = (level * 16 * levelScale << qp/6) rounded.
    const Case cases[] = {
        { 1, 0, 8, 2, false, 20 },             // (640 + 16) >> 5
        { 1, 4, 8, 2, false, 32 },             // (1024 + 16) >> 5
        { -3, 6, 8, 2, false, -120 },          // (-3840 + 16) >> 5 rounds down
        { 7, 12, 10, 5, false, 18 },           // (17920 + 512) >> 10
        { 32767, 51, 8, 2, false, 32767 },     // saturates at the 15-bit maximum
        { -32768, 51, 8, 5, false, -32768 },
        { 2000, 30, 8, 3, false, 32767 },
        { 40000, 4, 8, 2, false, 32767 },      // input clipped to 32767 first: 32767 * 32 saturates
        { 40000, 4, 16, 2, true, 640000 },     // 22-bit range: (40000 * 1024 + 32) >> 6
        { 300000, 4, 16, 2, true, 4194303 },   // saturates at (1 << 22) - 1
        { -300000, 4, 16, 2, true, -4194304 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleOne(c.level, c.qp, c.bitDepth, c.log2Size, c.extended), c.expected)
            << "level " << c.level << " qp " << c.qp << " bitDepth " << c.bitDepth << " log2Size " << c.log2Size;
    }
}

// Scaling-list factors apply per position; transform-skip blocks larger
// than 4x4 fall back to the flat factor.
TEST(Dequant, ScalingListFactors)
{
    struct Case {
        int log2Size;
        bool transformSkip;
        bool expectFlat;
    };
    const Case cases[] = { { 2, false, false }, { 2, true, false }, { 3, false, false }, { 3, true, true }, { 5, true, true } };
    for (const Case& c : cases) {
        const int n = 1 << c.log2Size;
        std::vector<int32_t> factors(n * n);
        std::vector<TCoeff> levels(n * n);
        for (int i = 0; i < n * n; ++i) {
            factors[i] = 1 + (i * 7) % 120;
            levels[i] = (i % 5) - 2;
        }
        DequantParams p;
        p.log2Size = c.log2Size;
        // levelScale 64 << (log2Size - 2) against bdShift log2Size + 3 at 8 bits:
        // value = 2 * level * m exactly.
        p.qp = 4 + 6 * (c.log2Size - 2);
        p.bitDepth = 8;
        p.transformSkip = c.transformSkip;
        p.scalingFactors = factors.data();
        std::vector<TCoeff> out(n * n);
        dequantizeBlock(levels.data(), out.data(), p);
        for (int i = 0; i < n * n; ++i) {
            const int m = c.expectFlat ? 16 : factors[i];
            ASSERT_EQ(out[i], 2 * levels[i] * m) << "log2Size " << c.log2Size << " ts " << c.transformSkip << " index " << i;
        }
    }
}

TEST(Dequant, ChromaQp)
{
    struct Case {
        int qpY, offsets, qpBdOffsetC, chromaArrayType;
        int expectedQpC;
    };
    const Case cases[] = {
        { 25, 0, 0, 1, 25 },
        { 29, 1, 0, 1, 29 },   // qPi 30
        { 35, 0, 0, 1, 33 },
        { 36, 0, 0, 1, 34 },
        { 43, 0, 0, 1, 37 },
        { 44, 0, 0, 1, 38 },
        { 51, 6, 0, 1, 51 },   // qPi 57
        { 51, 12, 0, 1, 51 },  // qPi clipped to 57
        { -10, -5, 12, 1, -12 }, // qPi clipped to -QpBdOffsetC
        { 35, 0, 0, 2, 35 },
        { 45, 8, 0, 2, 51 },   // min(53, 51)
        { 45, 8, 0, 1, 47 },   // 53 - 6
        { 40, -3, 6, 3, 37 },
    };
    for (const Case& c : cases) {
        const int qPi = chromaQpIndex(c.qpY, c.offsets, c.qpBdOffsetC);
        EXPECT_EQ(chromaQpFromIndex(qPi, c.chromaArrayType), c.expectedQpC)
            << "qpY " << c.qpY << " offsets " << c.offsets << " type " << c.chromaArrayType;
        EXPECT_EQ(chromaQpPrime(c.qpY, c.offsets, c.qpBdOffsetC, c.chromaArrayType), c.expectedQpC + c.qpBdOffsetC);
    }
}

// Factors from the lists: default values at known positions of the
// diagonal-ordered defaults, DC handling, and the 4:4:4 32x32 chroma case.
TEST(Dequant, ScalingFactorsFromLists)
{
    TComScalingList lists;
    std::vector<int32_t> f(32 * 32);

    fillScalingFactors(lists, 2, 0, true, f.data());
    EXPECT_EQ(std::vector<int32_t>(f.begin(), f.begin() + 16), std::vector<int32_t>(16, 16));

    // Intra default: the last diagonal entry (7, 7) is 115; entry 10 of the
    // diagonal order, (0, 4), is 17 while entry 11, (1, 3), is 16.
    fillScalingFactors(lists, 3, 0, true, f.data());
    EXPECT_EQ(f[7 * 8 + 7], 115);
    EXPECT_EQ(f[4 * 8 + 0], 17);
    EXPECT_EQ(f[3 * 8 + 1], 16);
    EXPECT_EQ(f[0], 16);
    // Inter default ends in 91.
    fillScalingFactors(lists, 3, 1, false, f.data());
    EXPECT_EQ(f[63], 91);

    // 32x32 inter luma: each 8x8 entry spans 4x4 samples.
    fillScalingFactors(lists, 5, 0, false, f.data());
    EXPECT_EQ(f[31 * 32 + 28], 91);
    EXPECT_EQ(f[27 * 32 + 31], 71); // entry (7, 6) of the inter list

    // Custom 16x16 Cr intra list with a DC value: a 32x32 Cr block spreads
    // it over 4x4 samples and takes its DC.
    int32_t* coef = lists.coefficients(SCALING_LIST_16x16, 2);
    for (int i = 0; i < 64; ++i)
        coef[i] = 20 + i; // raster of the 8x8 base
    lists.setDcValue(SCALING_LIST_16x16, 2, 7);
    fillScalingFactors(lists, 5, 2, true, f.data());
    EXPECT_EQ(f[0], 7);
    EXPECT_EQ(f[1], 20);
    EXPECT_EQ(f[5], 21);
    EXPECT_EQ(f[9 * 32 + 30], 20 + 2 * 8 + 7);
    fillScalingFactors(lists, 4, 2, true, f.data());
    EXPECT_EQ(f[0], 7);
    EXPECT_EQ(f[1], 20);
    EXPECT_EQ(f[2], 21);
    EXPECT_EQ(f[15 * 16 + 15], 20 + 63);
}

// dequantizeSparse: same values as dequantizeBlock inside the corner of the
// non-zero levels, nothing written outside it, and the corner found exactly.
TEST(Dequant, SparseMatchesFullBlock)
{
    std::mt19937 rng(77);
    for (int log2Size = 2; log2Size <= 5; ++log2Size) {
        const int n = 1 << log2Size;
        std::vector<int32_t> factors(n * n);
        for (int32_t& f : factors)
            f = 1 + int(rng() % 255);
        std::uniform_int_distribution<int> side(0, n);
        for (int trial = 0; trial < 12; ++trial) {
            const int width = trial == 0 ? 0 : trial == 1 ? 1 : side(rng);
            const int height = trial == 0 ? 0 : trial == 1 ? 1 : side(rng);
            std::vector<TCoeff> levels(n * n, 0);
            // Levels inside the corner, with its last row and column occupied.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (rng() % 2 || x == width - 1 || y == height - 1)
                        levels[y * n + x] = TCoeff(int(rng() % 80001) - 40000);
            for (bool extended : { false, true }) {
                for (bool withList : { false, true }) {
                    DequantParams p;
                    p.log2Size = log2Size;
                    p.qp = int(rng() % 52) + (extended ? 48 : 0);
                    p.bitDepth = extended ? 16 : 8;
                    p.extendedPrecision = extended;
                    p.scalingFactors = withList ? factors.data() : nullptr;
                    std::vector<TCoeff> expected(n * n);
                    dequantizeBlock(levels.data(), expected.data(), p);
                    std::vector<TCoeff> out(n * n, 0x7777);
                    const CoeffExtent extent = dequantizeSparse(levels.data(), out.data(), p);
                    SCOPED_TRACE(testing::Message()
                        << "log2Size " << log2Size << " corner " << width << "x" << height << " extended "
                        << extended << " list " << withList);
                    ASSERT_EQ(extent.width, height == 0 ? 0 : width);
                    ASSERT_EQ(extent.height, width == 0 ? 0 : height);
                    for (int y = 0; y < n; ++y) {
                        for (int x = 0; x < n; ++x) {
                            const bool inside = x < extent.width && y < extent.height;
                            ASSERT_EQ(out[y * n + x], inside ? expected[y * n + x] : 0x7777) << x << "," << y;
                            if (!inside) {
                                ASSERT_EQ(expected[y * n + x], 0) << x << "," << y;
                            }
                        }
                    }
                }
            }
        }
    }
}

// The tables give fillScalingFactors' values for every size, component and
// mode, and follow changes of the lists, DC values included.
TEST(Dequant, FactorTablesFollowTheLists)
{
    auto expectMatches = [](const ScalingFactorTables& tables, const TComScalingList& lists) {
        std::vector<int32_t> expected(32 * 32);
        for (int log2Size = 2; log2Size <= 5; ++log2Size) {
            for (int comp = 0; comp < 3; ++comp) {
                for (bool intra : { false, true }) {
                    fillScalingFactors(lists, log2Size, comp, intra, expected.data());
                    const int32_t* actual = tables.factors(log2Size, comp, intra);
                    for (int i = 0; i < (1 << (2 * log2Size)); ++i)
                        ASSERT_EQ(actual[i], expected[i]) << "log2Size " << log2Size << " comp " << comp
                                                          << " intra " << intra << " index " << i;
                }
            }
        }
    };
    TComScalingList lists;
    ScalingFactorTables tables;
    tables.update(lists);
    expectMatches(tables, lists);

    std::mt19937 rng(5);
    for (int sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; ++sizeId)
        for (int matrixId = 0; matrixId < SCALING_LIST_NUM; ++matrixId)
            for (int i = 0; i < TComScalingList::coefficientCount(sizeId); ++i)
                lists.coefficients(sizeId, matrixId)[i] = 1 + int(rng() % 255);
    tables.update(lists);
    expectMatches(tables, lists);

    lists.setDcValue(SCALING_LIST_32x32, 3, 99);
    lists.setDcValue(SCALING_LIST_16x16, 1, 3);
    tables.update(lists);
    expectMatches(tables, lists);
    EXPECT_EQ(tables.factors(5, 0, false)[0], 99);
    EXPECT_EQ(tables.factors(5, 1, true)[0], 3); // 32x32 chroma takes the 16x16 DC

    lists.coefficients(SCALING_LIST_8x8, 4)[9] = 200;
    tables.update(lists);
    EXPECT_EQ(tables.factors(3, 1, false)[9], 200);
}
