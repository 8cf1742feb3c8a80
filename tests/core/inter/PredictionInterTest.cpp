// Vector clipping plus block prediction from a border-extended reference plane: a clipped
// far-away vector must give what the unclipped vector gives with an unlimited border.
#include "InterpolationReference.h"
#include "common/TComPredictionInter.h"
#include "common/TComSubpelFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
using namespace interp_reference;

// Used for both CTU dimensions passed to clipMotionVector and for the plane margins.
const int kCtuSize = 16;
const int kPicWidth = 24, kPicHeight = 16;

// One component plane with margins of (CTU size + 16) >> subsampling, border extended.
struct ExtendedPlane {
    // Margins are (16 + 16) >> subsampling: luma 32 on each side, 4:2:0 chroma 16. Luma stride is
    // 24 + 2 * 32 = 88.
    int width, height, marginX, marginY, stride;
    std::vector<Pel> samples;
    // Draws random samples over the whole bit-depth range, then fills each margin sample with the
    // nearest picture sample by clamping its coordinates.
    ExtendedPlane(int log2SubX, int log2SubY, int bitDepth, std::mt19937& rng)
        : width(kPicWidth >> log2SubX)
        , height(kPicHeight >> log2SubY)
        , marginX((kCtuSize + 16) >> log2SubX)
        , marginY((kCtuSize + 16) >> log2SubY)
    {
        stride = width + 2 * marginX;
        samples.resize(static_cast<size_t>(stride) * (height + 2 * marginY));
        std::uniform_int_distribution<int> any(0, (1 << bitDepth) - 1);
        std::vector<Pel> picture(width * height);
        for (Pel& s : picture)
            s = static_cast<Pel>(any(rng));
        for (int y = -marginY; y < height + marginY; y++)
            for (int x = -marginX; x < width + marginX; x++)
                samples[(y + marginY) * stride + x + marginX]
                    = picture[std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1)];
    }
    // Points at picture sample (0, 0) inside the margins, so negative offsets down to -margin stay
    // inside the buffer.
    const Pel* origin() const { return samples.data() + marginY * stride + marginX; }
    // Unlimited border extension.
    int at(int x, int y) const
    {
        // Clamping into the picture gives the nearest edge sample for any position, as a border of
        // unlimited width would. Reads go through origin, so only the inner picture region is
        // touched.
        return origin()[std::clamp(y, 0, height - 1) * stride + std::clamp(x, 0, width - 1)];
    }
};
} // namespace

TEST(PredictionInter, MotionVectorClipRange)
{
    // CTU 16, picture 24 x 16, coding unit at (16, 8): x in [(-16 - 8 - 16 + 1) * 4,
    // (24 + 8 - 16 - 1) * 4] = [-156, 60], y in [(-16 - 8 - 8 + 1) * 4, (16 + 8 - 8 - 1) * 4]
    // = [-124, 60].
    struct Case {
        int mvX, mvY, clippedX, clippedY;
    } cases[] = { { -4001, 3, -156, 3 }, { 4002, -3997, 60, -124 }, { -156, -124, -156, -124 },
        { 61, 59, 60, 59 }, { -37, -61, -37, -61 }, { 0, 9999, 0, 60 } };
    // E.g. { 61, 59 }: x exceeds 60 by one and becomes 60, while y stays at 59 because it is
    // within range.
    for (const Case& c : cases) {
        int x = c.mvX, y = c.mvY;
        clipMotionVector(x, y, 16, 8, kCtuSize, kCtuSize, kPicWidth, kPicHeight);
        EXPECT_EQ(x, c.clippedX) << c.mvX << "," << c.mvY;
        EXPECT_EQ(y, c.clippedY) << c.mvX << "," << c.mvY;
    }
}

TEST(PredictionInter, ClippedVectorPredictsReplicatedBorder)
{
    struct Format {
        int log2SubX, log2SubY;
    } formats[] = { { 1, 1 }, { 1, 0 }, { 0, 0 } }; // 4:2:0, 4:2:2, 4:4:4 chroma
    // Besides far-off vectors, -158, 130, 61 and -125 lie just past the limits worked out in the
    // test above, and -37, -61 lies inside them.
    const int vectors[][2] = { { -4001, 3 }, { 4002, -3997 }, { 5, 9999 }, { -37, -61 }, { -158, 130 },
        { 61, -125 }, { -999, -999 }, { 1001, 1002 } };
    // A fixed seed makes every run, and any failure, reproducible.
    std::mt19937 rng(99);
    TComSubpelFilter filter;
    // Coding unit 8 x 8 at (16, 8); prediction unit its right 4 x 8 half.
    const int cuX = 16, cuY = 8, puX = 20, puY = 8, puW = 4, puH = 8;
    for (int bitDepth : { 8, 10 }) {
        for (const Format& f : formats) {
            for (bool isLuma : { true, false }) {
                // Only chroma planes take the format's subsampling; luma always uses 0.
                const int sx = isLuma ? 0 : f.log2SubX, sy = isLuma ? 0 : f.log2SubY;
                ExtendedPlane ref(sx, sy, bitDepth, rng);
                // E.g. 4:2:0 chroma: x0 = 10, y0 = 4, w = 2, h = 4.
                const int x0 = puX >> sx, y0 = puY >> sy, w = puW >> sx, h = puH >> sy;
                for (const auto& v : vectors) {
                    int mvX = v[0], mvY = v[1];
                    // Clipping uses the coding unit at (16, 8), not the prediction unit at (20,
                    // 8).
                    clipMotionVector(mvX, mvY, cuX, cuY, kCtuSize, kCtuSize, kPicWidth, kPicHeight);
                    for (bool intermediate : { false, true }) {
                        std::vector<Pel> out(w * h);
                        predictInterBlock(filter, ref.origin(), ref.stride, x0, y0, w, h, mvX, mvY, isLuma,
                            sx, sy, bitDepth, out.data(), w, intermediate);
                        // Reference: the unclipped vector on the unlimited border.
                        const int mvCX = isLuma ? v[0] : v[0] * 2 / (1 << sx);
                        // Chroma vectors count eighth chroma samples: for 4:2:0 the value stays as
                        // is, for 4:4:4 it doubles. The division is exact, because the divisor is
                        // 1 or 2.
                        const int mvCY = isLuma ? v[1] : v[1] * 2 / (1 << sy);
                        const int units = isLuma ? 2 : 3; // quarter or eighth samples
                        // Low bits give the filter phase and the shift below gives the integer
                        // step. E.g. luma -37: phase -37 & 3 = 3, step -37 >> 2 = -10, and -10 * 4
                        // + 3 = -37.
                        const int fx = mvCX & ((1 << units) - 1), fy = mvCY & ((1 << units) - 1);
                        for (int y = 0; y < h; y++)
                            for (int x = 0; x < w; x++) {
                                // Uses the unclipped vector, so positions can lie far outside the
                                // picture; at() maps them onto the edge samples.
                                const int xi = x0 + (mvCX >> units) + x, yi = y0 + (mvCY >> units) + y;
                                const int p = isLuma
                                    ? predictionSample<8>(ref, xi, yi, fx, fy, kLumaTaps, bitDepth)
                                    : predictionSample<4>(ref, xi, yi, fx, fy, kChromaTaps, bitDepth);
                                // With intermediate set, the block must hold the 14-bit value less
                                // 8192; otherwise it must hold the rounded, clamped final sample.
                                const int expected = intermediate ? p - 8192 : finalSample(p, bitDepth);
                                // ASSERT ends the test at the first mismatch, and the message
                                // names the plane, format, vector and sample position.
                                ASSERT_EQ(out[y * w + x], expected)
                                    << (isLuma ? "luma" : "chroma") << " format " << f.log2SubX << f.log2SubY
                                    << " vector " << v[0] << "," << v[1] << " sample " << x << "," << y;
                            }
                    }
                }
            }
        }
    }
}
