// Weighted and default combination of intermediate predictions, values worked out by hand.
#include "common/TComWeightPrediction.h"

#include <gtest/gtest.h>

namespace {
// Intermediate form of a 14-bit prediction value.
Pel intermediate(int prediction14) { return static_cast<Pel>(prediction14 - 8192); }
// Intermediate form of an integer sample of bit depth B.
Pel fromSample(int sample, int bitDepth) { return intermediate(sample << (14 - bitDepth)); }

int uni(int prediction14, const WeightParams& wp, int bitDepth)
{
    const Pel in = intermediate(prediction14);
    Pel out = -1;
    TComWeightPrediction::explicitUni(&in, 1, &out, 1, 1, 1, wp, bitDepth);
    return out;
}
} // namespace

TEST(WeightPrediction, DefaultRoundingAndAverage)
{
    struct Case {
        int bitDepth, a14, b14, uniExpected, biExpected;
    } cases[] = {
        { 8, 6431, 6431, 100, 100 }, // 100.48 rounds down
        { 8, 6432, 6432, 101, 101 }, // 100.5 rounds up
        { 8, 6400, 6464, 100, 101 }, // (100 + 101) / 2 rounds up
        { 8, -200, -200, 0, 0 }, // undershoot clips to 0
        { 8, 16383, 16383, 255, 255 }, // overshoot clips to max
        { 10, 8200, 8210, 513, 513 }, // (512.5 + 513.125) / 2 = 512.8
        { 12, 16382, 16383, 4095, 4095 }, // 4095.5 rounds to 4096, clipped
        { 12, 4, 1, 1, 1 }, // (4 + 1 + 4) >> 3 = 1
    };
    for (const Case& c : cases) {
        const Pel a = intermediate(c.a14), b = intermediate(c.b14);
        Pel outUni = -1, outBi = -1;
        TComWeightPrediction::defaultUni(&a, 1, &outUni, 1, 1, 1, c.bitDepth);
        TComWeightPrediction::defaultBi(&a, 1, &b, 1, &outBi, 1, 1, 1, c.bitDepth);
        EXPECT_EQ(outUni, c.uniExpected) << c.bitDepth << "-bit " << c.a14;
        EXPECT_EQ(outBi, c.biExpected) << c.bitDepth << "-bit " << c.a14 << " + " << c.b14;
    }
}

TEST(WeightPrediction, BiWithSamePredictionTwiceIsUni)
{
    // Odd widths and strides different from the width are valid.
    const int width = 3, height = 2, stride = 5;
    Pel src[stride * height], outUni[stride * height] = {}, outBi[stride * height] = {};
    for (int bitDepth : { 8, 10, 12 }) {
        for (int i = 0; i < stride * height; i++)
            src[i] = static_cast<Pel>(-8192 + i * 1531 % 16384);
        TComWeightPrediction::defaultUni(src, stride, outUni, stride, width, height, bitDepth);
        TComWeightPrediction::defaultBi(src, stride, src, stride, outBi, stride, width, height, bitDepth);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                EXPECT_EQ(outBi[y * stride + x], outUni[y * stride + x]) << bitDepth << " " << x;
    }
}

TEST(WeightPrediction, ExplicitUni)
{
    struct Case {
        int bitDepth, prediction14;
        WeightParams wp;
        int expected;
    } cases[] = {
        { 8, 6400, { 3, 5, 1 }, 155 }, // 100 * 3 / 2 + 5
        { 8, 6433, { 3, 5, 1 }, 156 }, // 100.52 * 1.5 = 150.8 -> 151, + 5
        { 8, 6400, { 1, 0, 0 }, 100 }, // unit weight is the default rounding
        { 8, 128, { 1, -10, 0 }, 0 }, // 2 - 10 clips to 0
        { 8, 16000, { 2, 0, 0 }, 255 }, // 250 * 2 clips to 255
        { 8, 6400, { -1, 200, 0 }, 100 }, // negative weight
        { 10, 8192, { 1, -12, 0 }, 500 }, // 512 - 12
        { 12, 8192, { 5, 16, 2 }, 2576 }, // 2048 * 5 / 4 + 16
    };
    for (const Case& c : cases)
        EXPECT_EQ(uni(c.prediction14, c.wp, c.bitDepth), c.expected)
            << c.bitDepth << "-bit " << c.prediction14 << " w " << c.wp.weight << " o " << c.wp.offset
            << " d " << c.wp.log2Denom;
}

TEST(WeightPrediction, OffsetScalingWithAndWithoutHighPrecision)
{
    EXPECT_EQ(TComWeightPrediction::scaleOffset(5, 8, false), 5);
    EXPECT_EQ(TComWeightPrediction::scaleOffset(5, 10, false), 20);
    EXPECT_EQ(TComWeightPrediction::scaleOffset(-3, 12, false), -48);
    EXPECT_EQ(TComWeightPrediction::scaleOffset(-3, 10, true), -3);
    EXPECT_EQ(TComWeightPrediction::scaleOffset(100, 12, true), 100);

    // 10-bit 512 with a coded offset of -3: 509 with high precision offsets, 500 without.
    const WeightParams highPrecision { 1, TComWeightPrediction::scaleOffset(-3, 10, true), 0 };
    const WeightParams scaled { 1, TComWeightPrediction::scaleOffset(-3, 10, false), 0 };
    EXPECT_EQ(uni(8192, highPrecision, 10), 509);
    EXPECT_EQ(uni(8192, scaled, 10), 500);
}

TEST(WeightPrediction, ExplicitBi)
{
    struct Case {
        int bitDepth, a, b; // integer samples of the two predictions
        WeightParams wp0, wp1;
        int expected;
    } cases[] = {
        // (100 * 1 + 200 * 3) / 4 / 2 = 87.5, offsets (2 - 4) / 2 = -1, rounded: 87
        { 8, 100, 200, { 1, 2, 2 }, { 3, -4, 2 }, 87 },
        // equal unit weights, no offsets: the rounded average
        { 8, 100, 101, { 1, 0, 0 }, { 1, 0, 0 }, 101 },
        // (400 * 2 + 600 * 2) / 2 / 2 = 500, offsets (40 + 0 + 1) / 2 -> + 20
        { 10, 400, 600, { 2, 40, 1 }, { 2, 0, 1 }, 520 },
        // overshoot and undershoot clip
        { 8, 250, 250, { 4, 0, 0 }, { 4, 0, 0 }, 255 },
        { 12, 10, 10, { 1, -100, 0 }, { 1, -100, 0 }, 0 },
    };
    for (const Case& c : cases) {
        const Pel a = fromSample(c.a, c.bitDepth), b = fromSample(c.b, c.bitDepth);
        Pel out = -1;
        TComWeightPrediction::explicitBi(&a, 1, &b, 1, &out, 1, 1, 1, c.wp0, c.wp1, c.bitDepth);
        EXPECT_EQ(out, c.expected) << c.bitDepth << "-bit " << c.a << ", " << c.b;
    }
}
