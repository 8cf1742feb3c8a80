// Interpolation checked against the test-side transcription of the equations.
#include "InterpolationReference.h"
#include "common/TComSubpelFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
using namespace interp_reference;

// A reference plane holding exactly the block plus the rows and columns the filter may read,
// so that any read outside the documented area leaves the allocation.
struct RefPlane {
    int before, after, width, height, stride;
    std::vector<Pel> samples;
    RefPlane(int w, int h, int taps)
        : before(taps / 2 - 1)
        , after(taps / 2)
        , width(w)
        , height(h)
    {
        stride = w + before + after;
        samples.resize(static_cast<size_t>(stride) * (h + before + after));
    }
    Pel* origin() { return samples.data() + before * stride + before; }
    int at(int x, int y) const { return samples[(y + before) * stride + x + before]; }
};

// Random samples, with runs of the extremes 0 and max so that overshoot and clipping occur.
void fillPlane(RefPlane& plane, int bitDepth, std::mt19937& rng)
{
    const int maxValue = (1 << bitDepth) - 1;
    std::uniform_int_distribution<int> any(0, maxValue);
    std::uniform_int_distribution<int> kind(0, 3);
    for (Pel& s : plane.samples) {
        const int k = kind(rng);
        s = static_cast<Pel>(k == 0 ? 0 : (k == 1 ? maxValue : any(rng)));
    }
}

struct BlockSize {
    int width, height;
};
// 72 x 66 is larger than the kernels' blocks: the filter splits it.
const BlockSize kSizes[] = { { 8, 4 }, { 5, 3 }, { 16, 16 }, { 2, 6 }, { 72, 66 } };
const int kBitDepths[] = { 8, 10, 12 };

template <int N, int Phases> void checkAllPhases(const int (*taps)[N], bool luma)
{
    std::mt19937 rng(1234);
    TComSubpelFilter filter;
    for (int bitDepth : kBitDepths) {
        for (const BlockSize& size : kSizes) {
            RefPlane ref(size.width, size.height, N);
            fillPlane(ref, bitDepth, rng);
            std::vector<Pel> out(size.width * size.height);
            for (int fy = 0; fy < Phases; fy++) {
                for (int fx = 0; fx < Phases; fx++) {
                    for (bool intermediate : { false, true }) {
                        if (luma)
                            filter.predictLuma(ref.origin(), ref.stride, out.data(), size.width, size.width,
                                size.height, fx, fy, bitDepth, intermediate);
                        else
                            filter.predictChroma(ref.origin(), ref.stride, out.data(), size.width, size.width,
                                size.height, fx, fy, bitDepth, intermediate);
                        for (int y = 0; y < size.height; y++) {
                            for (int x = 0; x < size.width; x++) {
                                const int p = predictionSample<N>(ref, x, y, fx, fy, taps, bitDepth);
                                const int expected = intermediate ? p - 8192 : finalSample(p, bitDepth);
                                ASSERT_EQ(out[y * size.width + x], expected)
                                    << "bit depth " << bitDepth << " block " << size.width << "x"
                                    << size.height << " phase (" << fx << "," << fy << ") sample (" << x
                                    << "," << y << ")" << (intermediate ? " intermediate" : " final");
                            }
                        }
                    }
                }
            }
        }
    }
}
} // namespace

TEST(SubpelFilter, LumaMatchesEquationsAtEveryQuarterPhase) { checkAllPhases<8, 4>(kLumaTaps, true); }

TEST(SubpelFilter, ChromaMatchesEquationsAtEveryEighthPhase) { checkAllPhases<4, 8>(kChromaTaps, false); }

TEST(SubpelFilter, ExtremePlanesStayInRange)
{
    // A constant plane at 0 or max predicts itself at every phase; a 0/max checkerboard
    // overshoots and must clip to the range.
    TComSubpelFilter filter;
    for (int bitDepth : kBitDepths) {
        const int maxValue = (1 << bitDepth) - 1;
        RefPlane flat(4, 4, 8), checker(4, 4, 8);
        std::fill(flat.samples.begin(), flat.samples.end(), static_cast<Pel>(maxValue));
        for (size_t i = 0; i < checker.samples.size(); i++)
            checker.samples[i] = static_cast<Pel>((i + i / checker.stride) % 2 ? maxValue : 0);
        Pel out[16];
        for (int fy = 0; fy < 4; fy++) {
            for (int fx = 0; fx < 4; fx++) {
                filter.predictLuma(flat.origin(), flat.stride, out, 4, 4, 4, fx, fy, bitDepth, false);
                for (Pel s : out)
                    EXPECT_EQ(s, maxValue);
                filter.predictLuma(checker.origin(), checker.stride, out, 4, 4, 4, fx, fy, bitDepth, false);
                for (Pel s : out) {
                    EXPECT_GE(s, 0);
                    EXPECT_LE(s, maxValue);
                }
            }
        }
    }
}

TEST(SubpelFilter, EmptyOrNegativeBlockWritesNothing)
{
    // A negative width must not size the filter buffer from a wrapped-around product.
    TComSubpelFilter filter;
    const Pel ref[64] = {};
    Pel out[4] = { -1, -1, -1, -1 };
    filter.predictLuma(ref + 27, 8, out, 2, -2, 2, 1, 1, 8, false);
    filter.predictChroma(ref + 27, 8, out, 2, 0, 2, 3, 5, 8, true);
    filter.predictChroma(ref + 27, 8, out, 2, 2, -1, 3, 5, 8, true);
    for (Pel s : out)
        EXPECT_EQ(s, -1);
}

TEST(SubpelFilter, IntermediateRepresentationOfIntegerSamples)
{
    // s -> (s << max(2, 14 - B)) - 8192: 10-bit 512 is 0, 8-bit 0 is -8192, 12-bit 4095 is 8188.
    struct Case {
        int bitDepth, sample, expected;
    } cases[] = { { 10, 512, 0 }, { 8, 0, -8192 }, { 8, 255, 8128 }, { 12, 4095, 8188 }, { 12, 2048, 0 } };
    TComSubpelFilter filter;
    for (const Case& c : cases) {
        const Pel in = static_cast<Pel>(c.sample);
        Pel out = 0;
        filter.predictLuma(&in, 1, &out, 1, 1, 1, 0, 0, c.bitDepth, true);
        EXPECT_EQ(out, c.expected) << c.bitDepth << "-bit sample " << c.sample;
    }
}

TEST(SubpelFilter, VectorSplitPerChromaFormat)
{
    // Quarter-sample luma vector component -> integer offset and phase of the plane.
    struct Case {
        int mv, log2Subsampling, integerPart, fraction;
    } chroma[] = {
        { 13, 1, 1, 5 }, // subsampled: eighth samples, 13/8
        { -3, 1, -1, 5 }, // -3/8 = -1 + 5/8
        { -8, 1, -1, 0 },
        { 5, 0, 1, 2 }, // full resolution: quarter phase doubled
        { -3, 0, -1, 2 }, // -3/4 = -1 + 1/4 -> phase 2/8
        { 7, 0, 1, 6 },
    };
    for (const auto& c : chroma) {
        int i = 0, f = 0;
        TComSubpelFilter::chromaVectorPart(c.mv, c.log2Subsampling, i, f);
        EXPECT_EQ(i, c.integerPart) << "mv " << c.mv << " log2 " << c.log2Subsampling;
        EXPECT_EQ(f, c.fraction) << "mv " << c.mv << " log2 " << c.log2Subsampling;
    }
    int i = 0, f = 0;
    TComSubpelFilter::lumaVectorPart(-5, i, f);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 3);
}
