// POC-distance scale factor and vector scaling, against values worked out by
// hand from tx = (16384 + |td / 2|) / td, factor = (tb * tx + 32) >> 6 and
// scaled = sign(f * v) * ((|f * v| + 127) >> 8).
#include <gtest/gtest.h>

#include "common/TComMotionDerivation.h"

// Expected 4096 lies above the 4095 clip and appears only where tb equals td or colPoc equals
// colRefPoc; every other row follows the header formulas.
TEST(DistanceScaleFactor, TableOfPocDistances)
{
    struct Case {
        const char* what;
        int currPoc, currRefPoc, colPoc, colRefPoc;
        int expected;
    };
    // Worked example of the opposite direction: tb -4, td 8, tx (16384 + 4) / 8 = 2048, factor
    // (-8192 + 32) >> 6 = -128.
    const Case cases[] = {
        { "equal distances leave the vector as is", 8, 4, 6, 2, 4096 },
        { "equal negative distances", 4, 8, 0, 4, 4096 },
        { "half the distance", 8, 4, 8, 0, 128 }, // tb 4, td 8, tx 2048
        { "double the distance", 8, 4, 4, 2, 512 }, // tb 4, td 2, tx 8192
        { "opposite direction", 4, 8, 8, 0, -128 }, // tb -4: (-8192 + 32) >> 6 = -128
        { "negative td", 1, 0, 0, 3, -85 }, // td -3: tx -5461, (-5461 + 32) >> 6
        { "third of the distance", 8, 4, 16, 4, 85 }, // tb 4, td 12, tx 1365
        { "tb clipped to 127, factor to 4095", 300, 0, 1, 0, 4095 },
        { "tb clipped to -128, factor to -4096", -300, 0, 1, 0, -4096 },
        { "td clipped to 127", 2, 0, 200, 0, 4 }, // tx 129: (258 + 32) >> 6
        { "td clipped to -128", 2, 0, 0, 200, -4 }, // tx -128: (-256 + 32) >> 6
        { "POC differences beyond 32 bits do not overflow", 2147483647, -2147483647 - 1, 1, 0, 4095 },
        { "reference at the picture's own POC: no scaling", 5, 4, 5, 5, 4096 },
    };
    // The description string is streamed into each failure so the failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(distanceScaleFactor(c.currPoc, c.currRefPoc, c.colPoc, c.colRefPoc), c.expected) << c.what;
}

TEST(ScaleMv, RoundsSymmetricallyAroundZeroAndClips)
{
    struct Case {
        int factor;
        MotionVector in;
        MotionVector expected;
    };
    // Rounding works on magnitude: 128 * -5 = -640, (640 + 127) >> 8 = 2, so the result is -2, the
    // mirror of +2. For -4096 and 100: (409600 + 127) >> 8 = 1600, negated. At 4095 the product
    // exceeds 16 bits and clips to 32767 and -32768.
    const Case cases[] = {
        { 128, MotionVector(5, -5), MotionVector(2, -2) }, // 2.5 -> 2 both ways
        { 128, MotionVector(10, -7), MotionVector(5, -3) }, // 3.5 -> 3 (1023 >> 8)
        { 512, MotionVector(3, -5), MotionVector(6, -10) },
        { 384, MotionVector(3, -3), MotionVector(4, -4) }, // 4.5 -> (1152 + 127) >> 8 = 4
        { 256, MotionVector(-32768, 32767), MotionVector(-32768, 32767) },
        { -128, MotionVector(8, -8), MotionVector(-4, 4) },
        { 4095, MotionVector(32767, -32768), MotionVector(32767, -32768) }, // clipped
        { -4096, MotionVector(100, -100), MotionVector(-1600, 1600) },
    };
    // Each component is checked separately so a failure names the axis and input.
    for (const Case& c : cases) {
        const MotionVector out = scaleMv(c.in, c.factor);
        EXPECT_EQ(out.hor, c.expected.hor) << "factor " << c.factor << " hor " << c.in.hor;
        EXPECT_EQ(out.ver, c.expected.ver) << "factor " << c.factor << " ver " << c.in.ver;
    }
}
