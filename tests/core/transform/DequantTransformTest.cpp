// The block-level residual path: transform choice, bypass, transform skip
// with rotation, RDPCM accumulation and cross-component prediction.

#include "common/Dequant.h"
#include "common/InverseTransform.h"
#include "common/TComDequantTransform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// At 8 bits, 4x4, QP 4 and flat scaling a level L scales to 32 * L and the
// transform-skip shift of 5 brings it back to L.
TransformBlockParams identity4x4()
{
    // Only size, QP and bit depth are set here; each test copies this block and sets the mode
    // flags it needs on its own copy.
    TransformBlockParams p;
    p.log2Size = 2;
    p.qp = 4;
    p.bitDepth = 8;
    return p;
}

// A 4x4 block in row-major order, rows {1,2,3,4}, {5,6,7,8}, {-1,0,1,-2} and {3,-3,2,0}; every
// expected vector below is derived from it by hand.
const std::vector<TCoeff> kLevels = { 1, 2, 3, 4, 5, 6, 7, 8, -1, 0, 1, -2, 3, -3, 2, 0 };
// Running sum left to right within each row, e.g. row 1: 5, 5+6=11, 11+7=18, 18+8=26.
const std::vector<Pel> kRowSums = { 1, 3, 6, 10, 5, 11, 18, 26, -1, -1, 0, -2, 3, 0, 2, 2 };
// Running sum down each column, e.g. column 0: 1, 1+5=6, 6-1=5, 5+3=8.
const std::vector<Pel> kColumnSums = { 1, 2, 3, 4, 6, 8, 10, 12, 5, 8, 11, 10, 8, 5, 13, 10 };
// kLevels in reverse order, which is the 4x4 block turned by 180 degrees: the last level (0) comes
// first and the first level (1) comes last.
const std::vector<Pel> kReversed = { 0, 2, -3, 3, -2, 1, 0, -1, 8, 7, 6, 5, 4, 3, 2, 1 };
// Expected whenever the identity setup leaves the levels as they are.
const std::vector<Pel> kUnchanged(kLevels.begin(), kLevels.end());

// Each call uses a fresh engine and a residual pre-filled with 0x5555, so a sample the engine
// fails to write shows up as a mismatch; the stride equals the block width.
std::vector<Pel> run(const std::vector<TCoeff>& coeff, const TransformBlockParams& p)
{
    TComDequantTransform engine;
    const int n = 1 << p.log2Size;
    std::vector<Pel> residual(n * n, 0x5555);
    engine.invTransformBlock(coeff.data(), residual.data(), n, p);
    return residual;
}

} // namespace

TEST(DequantTransform, DstOnlyForIntraLuma4x4)
{
    struct Case {
        int compIdx;
        bool intra;
        bool expectDst;
    };
    // Only luma (component 0) in an intra block expects the DST; chroma, and luma in inter blocks,
    // expect the DCT.
    const Case cases[] = { { 0, true, true }, { 0, false, false }, { 1, true, false }, { 2, true, false }, { 1, false, false } };
    const std::vector<TCoeff> levels = { 12, -7, 3, 0, 5, 9, -2, 1, 0, 4, -6, 2, 1, 0, 0, -3 };
    for (const Case& c : cases) {
        TransformBlockParams p = identity4x4();
        p.compIdx = c.compIdx;
        p.intra = c.intra;
        EXPECT_EQ(TComDequantTransform::usesDst(p), c.expectDst);

        // Both expectations are built outside the engine: dequantize once, then run each inverse
        // transform in place on its own copy.
        std::vector<TCoeff> dst(16), dct(16);
        DequantParams dq;
        dq.qp = p.qp;
        dequantizeBlock(levels.data(), dst.data(), dq);
        dct = dst;
        inverseTransform2D(dst.data(), 2, true, 8, false);
        inverseTransform2D(dct.data(), 2, false, 8, false);
        // The levels must give different results under the two transforms, otherwise this test
        // could not tell which one the engine picked.
        ASSERT_NE(dst, dct);
        const std::vector<TCoeff>& expected = c.expectDst ? dst : dct;
        const std::vector<Pel> residual = run(levels, p);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(residual[i], expected[i]) << "comp " << c.compIdx << " intra " << c.intra << " index " << i;
    }

    // Larger intra luma blocks use the DCT.
    TransformBlockParams p8 = identity4x4();
    p8.log2Size = 3;
    p8.intra = true;
    // The DST is limited to 4x4, so an 8x8 intra luma block reports the DCT.
    EXPECT_FALSE(TComDequantTransform::usesDst(p8));
}

TEST(DequantTransform, BypassAndTransformSkipRotation)
{
    struct Case {
        bool bypass;
        bool intra;
        bool rotation;
        const std::vector<Pel>* expected;
    };
    // Reversal is expected only when the block is intra and rotation is set, and it is the same on
    // the bypass and the transform-skip paths; inter blocks ignore rotation.
    const Case cases[] = {
        { true, true, true, &kReversed },
        { true, true, false, &kUnchanged },
        { true, false, true, &kUnchanged },
        { false, true, true, &kReversed },
        { false, false, true, &kUnchanged },
        { false, true, false, &kUnchanged },
    };
    for (const Case& c : cases) {
        TransformBlockParams p = identity4x4();
        p.transquantBypass = c.bypass;
        // Each case takes exactly one of the two non-transform paths, bypass or transform skip.
        p.transformSkip = !c.bypass;
        p.intra = c.intra;
        p.rotation = c.rotation;
        // At QP 51 any scaling would change the values, so matching kLevels shows that bypass
        // skips dequantization; transform skip at QP 4 reproduces the levels as described for
        // identity4x4.
        p.qp = c.bypass ? 51 : 4; // bypass ignores the QP
        EXPECT_EQ(run(kLevels, p), *c.expected) << "bypass " << c.bypass << " intra " << c.intra << " rotation " << c.rotation;
    }

    // Rotation is limited to 4x4 blocks.
    TransformBlockParams p8 = identity4x4();
    p8.log2Size = 3;
    p8.intra = true;
    p8.rotation = true;
    p8.transquantBypass = true;
    // All 64 ramp values differ, so any reordering of the 8x8 block would change the output.
    std::vector<TCoeff> ramp(64);
    for (int i = 0; i < 64; ++i)
        ramp[i] = i - 20;
    EXPECT_EQ(run(ramp, p8), std::vector<Pel>(ramp.begin(), ramp.end()));
}

TEST(DequantTransform, TransformSkipShift)
{
    struct Case {
        int log2Size, bitDepth, qp;
        bool extended;
        int multiplier; // residual = level * multiplier
    };
    const Case cases[] = {
        { 2, 8, 4, false, 1 },    // scaled 32 L, >> 5
        { 3, 8, 4, false, 1 },    // scaled 16 L (bdShift 6), >> 4
        { 5, 12, 16, false, 4 },  // scaled L (bdShift 12), shift 15 - 12 - 5 = -2: << 2
        { 2, 16, 4, true, 1 },    // 22-bit range: scaled 16 L, >> 4
        { 5, 16, 4, true, 1 },    // bdShift 9, scaled 2 L, >> 1
    };
    for (const Case& c : cases) {
        TransformBlockParams p;
        p.log2Size = c.log2Size;
        p.bitDepth = c.bitDepth;
        p.qp = c.qp;
        p.extendedPrecision = c.extended;
        p.transformSkip = true;
        const int n = 1 << c.log2Size;
        std::vector<TCoeff> levels(n * n);
        for (int i = 0; i < n * n; ++i)
            levels[i] = (i * 37) % 41 - 20;

        // Written with a stride wider than the block: the rest stays untouched.
        const int stride = n + 3;
        // Padding columns start at 0x1234 and must keep that value.
        std::vector<Pel> residual(stride * n, 0x1234);
        TComDequantTransform engine;
        engine.invTransformBlock(levels.data(), residual.data(), stride, p);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < stride; ++x) {
                // Inside the block each residual is level times the case's multiplier; columns n
                // and above must stay as they were filled.
                const Pel expected = x < n ? Pel(levels[y * n + x] * c.multiplier) : Pel(0x1234);
                ASSERT_EQ(residual[y * stride + x], expected)
                    << "log2Size " << c.log2Size << " bitDepth " << c.bitDepth << " at " << x << "," << y;
            }
    }
}

TEST(DequantTransform, RdpcmAccumulation)
{
    struct Case {
        const char* name;
        bool intra;
        bool bypass;
        bool transformSkip;
        bool implicitRdpcm;
        int intraMode;
        int explicitMode;
        const std::vector<Pel>* expected;
    };
    // Intra blocks use the implicit direction only: intra mode 26 accumulates down the columns,
    // mode 10 along the rows, and mode 18 not at all. Inter blocks use the explicit mode only (1
    // for rows, 2 for columns, 3 for neither) and ignore the implicit flag and the intra mode.
    const Case cases[] = {
        { "implicit vertical, skip", true, false, true, true, 26, 0, &kColumnSums },
        { "implicit horizontal, skip", true, false, true, true, 10, 0, &kRowSums },
        { "implicit horizontal, bypass", true, true, false, true, 10, 0, &kRowSums },
        { "implicit, other mode", true, false, true, true, 18, 0, &kUnchanged },
        { "implicit disabled", true, false, true, false, 26, 0, &kUnchanged },
        { "intra ignores explicit mode", true, true, false, false, 1, 2, &kUnchanged },
        { "explicit horizontal, bypass", false, true, false, false, 1, 1, &kRowSums },
        { "explicit vertical, skip", false, false, true, false, 1, 2, &kColumnSums },
        { "explicit not set", false, false, true, true, 26, 3, &kUnchanged },
    };
    for (const Case& c : cases) {
        TransformBlockParams p = identity4x4();
        p.intra = c.intra;
        p.transquantBypass = c.bypass;
        p.transformSkip = c.transformSkip;
        p.implicitRdpcm = c.implicitRdpcm;
        p.intraMode = c.intraMode;
        p.explicitRdpcmMode = c.explicitMode;
        EXPECT_EQ(run(kLevels, p), *c.expected) << c.name;
    }

    // A transformed block is never accumulated.
    TransformBlockParams p = identity4x4();
    p.explicitRdpcmMode = 1;
    EXPECT_EQ(TComDequantTransform::rdpcmDirection(p), RDPCM_OFF);

    // Rotation comes first, then the accumulation along the rotated rows.
    p = identity4x4();
    p.intra = true;
    p.transquantBypass = true;
    p.rotation = true;
    p.implicitRdpcm = true;
    p.intraMode = 10;
    // kReversed accumulated along each row, e.g. the first row 0,2,-3,3 becomes 0,2,-1,2; the row
    // sums of the unrotated block would differ.
    const std::vector<Pel> rotatedRowSums = { 0, 2, -1, 2, -2, -1, -1, -2, 8, 15, 21, 26, 4, 7, 9, 10 };
    EXPECT_EQ(run(kLevels, p), rotatedRowSums);
}

TEST(DequantTransform, CrossComponentPrediction)
{
    struct Case {
        Pel lumaRes;
        Pel chromaRes;
        int alpha, bitDepthY, bitDepthC;
        Pel expected;
    };
    const Case cases[] = {
        { 5, 3, 8, 8, 8, 8 },      // + (8 * 5) >> 3
        { 5, 3, -2, 8, 8, 1 },     // + (-10) >> 3 = -2
        { 7, 0, 1, 8, 8, 0 },      // + 7 >> 3 = 0
        { -7, 10, 4, 10, 8, 9 },   // luma (-7 << 8) >> 10 = -2; + (-8) >> 3 = -1
        { 100, -4, -8, 8, 10, -404 }, // luma 100 << 2 = 400; + (-3200) >> 3
        { 9, 2, 0, 8, 8, 2 },      // alpha 0 leaves chroma alone
    };
    for (const Case& c : cases) {
        // 2x2 blocks in buffers with different strides; only the first sample set.
        Pel luma[2 * 5] = {};
        Pel chroma[2 * 3] = {};
        luma[0] = c.lumaRes;
        chroma[0] = c.chromaRes;
        luma[5] = c.lumaRes;
        chroma[3] = c.chromaRes;
        // Arguments are the chroma residual and its stride, the luma residual and its stride,
        // width, height, alpha and both bit depths; luma is first brought to the chroma bit depth,
        // then (alpha * luma) >> 3 is added, as the worked cases show.
        crossComponentPrediction(chroma, 3, luma, 5, 2, 2, c.alpha, c.bitDepthY, c.bitDepthC);
        EXPECT_EQ(chroma[0], c.expected) << "alpha " << c.alpha << " luma " << c.lumaRes;
        EXPECT_EQ(chroma[3], c.expected);
        // Samples whose luma residual is zero gain nothing, so zero chroma stays zero.
        EXPECT_EQ(chroma[1], 0);
        EXPECT_EQ(chroma[4], 0);
    }
}

// Levels outside the coefficient range (possible only in corrupt streams)
// behave exactly like the saturated levels, on every path, without
// overflowing the arithmetic (checked under the sanitizers).
TEST(DequantTransform, OutOfRangeLevelsBehaveAsSaturated)
{
    struct Case {
        const char* name;
        bool bypass, transformSkip, intra, extended;
        int log2Size, bitDepth, qp, explicitMode;
    };
    const Case cases[] = {
        { "dct 32x32", false, false, false, false, 5, 8, 51, 0 },
        { "dst", false, false, true, false, 2, 12, 75, 0 },
        { "extended dct", false, false, false, true, 5, 16, 99, 0 },
        { "skip + rdpcm", false, true, false, false, 5, 12, 60, 1 },
        { "bypass + rdpcm", true, false, false, false, 5, 8, 0, 2 },
        { "extended bypass", true, false, false, true, 4, 16, 0, 1 },
    };
    for (const Case& c : cases) {
        TransformBlockParams p;
        p.log2Size = c.log2Size;
        p.bitDepth = c.bitDepth;
        p.qp = c.qp;
        p.intra = c.intra;
        p.extendedPrecision = c.extended;
        p.transquantBypass = c.bypass;
        p.transformSkip = c.transformSkip;
        p.explicitRdpcmMode = c.explicitMode;
        const int n = 1 << c.log2Size;
        // The bounds of the coefficient range for this bit depth and precision, which the
        // saturated block uses in place of the INT32 extremes.
        const TCoeff hi = coeffMaximum(maxLog2TrDynamicRange(c.bitDepth, c.extended));
        const TCoeff lo = coeffMinimum(maxLog2TrDynamicRange(c.bitDepth, c.extended));
        std::vector<TCoeff> wild(n * n), saturated(n * n);
        for (int i = 0; i < n * n; ++i) {
            // Every third sample is INT32_MAX, the next INT32_MIN, and the rest are ordinary
            // values shared by both blocks.
            wild[i] = (i % 3 == 0) ? INT32_MAX : (i % 3 == 1) ? INT32_MIN : 1000 * (i % 7);
            saturated[i] = (i % 3 == 0) ? hi : (i % 3 == 1) ? lo : 1000 * (i % 7);
        }
        // The whole residuals must be equal, which holds only if out-of-range levels are clamped
        // before any arithmetic can overflow.
        EXPECT_EQ(run(wild, p), run(saturated, p)) << c.name;
    }
}
