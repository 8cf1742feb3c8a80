// The vectorisable filter passes against the plain one-sample-at-a-time passes: every variant,
// every phase, block widths that exercise the runs of 8, 4 and single samples, bit depths 8..12,
// on random samples and on planes of the extreme values.
#include "common/InterTables.h"
#include "common/TComSubpelFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
using PassFn = void (*)(const Pel*, int, Pel*, int, int, int, const int8_t*, int);

// Each entry pairs the vectorisable pass with the plain pass of the same instantiation, so both
// run on the same input. taps selects the phase count (4 for 8 taps, 8 otherwise) and the
// coefficient table.
struct Variant {
    const char* name;
    int taps;
    bool first; // reads picture samples, else intermediates
    PassFn fast;
    PassFn plain;
};

// Forwards N, V, F and L unchanged to filterPass and filterPassPlain. F is also stored as first,
// which decides whether fill draws picture samples or intermediates for this variant.
template <int N, bool V, bool F, bool L> Variant variant(const char* name)
{
    return { name, N, F, &TComSubpelFilter::filterPass<N, V, F, L>,
        &TComSubpelFilter::filterPassPlain<N, V, F, L> };
}

// Twelve instantiations: for each of 8 and 4 taps, every combination of V, F and L except V false
// with F false.
const Variant kVariants[] = {
    variant<8, false, true, true>("luma horizontal final"),
    variant<8, false, true, false>("luma horizontal intermediate"),
    variant<8, true, true, true>("luma vertical final"),
    variant<8, true, true, false>("luma vertical intermediate"),
    variant<8, true, false, true>("luma second pass final"),
    variant<8, true, false, false>("luma second pass intermediate"),
    variant<4, false, true, true>("chroma horizontal final"),
    variant<4, false, true, false>("chroma horizontal intermediate"),
    variant<4, true, true, true>("chroma vertical final"),
    variant<4, true, true, false>("chroma vertical intermediate"),
    variant<4, true, false, true>("chroma second pass final"),
    variant<4, true, false, false>("chroma second pass intermediate"),
};

// AllMax and AllZero fill with fill's high and low bounds. For intermediates, low is the most
// negative intermediate, not 0.
enum class Content { Random, Extremes, AllMax, AllZero };

// Source samples: picture samples of the bit depth, or intermediates of the range a first pass
// can produce from them.
void fill(std::vector<Pel>& plane, bool pictureSamples, int bitDepth, Content content, std::mt19937& rng)
{
    const int maxValue = (1 << bitDepth) - 1;
    // A first pass over 0..max reaches at most 88 * max and at least -24 * max before its shift.
    const int shift = TComSubpelFilter::intermediateShift(bitDepth);
    // For intermediates the bounds are -24 and 88 times max, shifted right by 6 -
    // intermediateShift, minus 8192. With 8-bit max 255 these are -6120 and 22440 before the
    // shift.
    const int low = pictureSamples ? 0 : -((24 * maxValue) >> (6 - shift)) - 8192;
    const int high = pictureSamples ? maxValue : ((88 * maxValue) >> (6 - shift)) - 8192;
    std::uniform_int_distribution<int> any(low, high);
    std::uniform_int_distribution<int> coin(0, 1);
    for (Pel& s : plane) {
        switch (content) {
        case Content::Random:
            s = static_cast<Pel>(any(rng));
            break;
        case Content::Extremes:
            // A coin per sample alternates the two ends, which drives filter sums towards their
            // largest and smallest values.
            s = static_cast<Pel>(coin(rng) ? high : low);
            break;
        case Content::AllMax:
            s = static_cast<Pel>(high);
            break;
        case Content::AllZero:
            s = static_cast<Pel>(low);
            break;
        }
    }
}

TEST(SubpelKernel, FastPassesMatchPlainPasses)
{
    // A fixed seed makes every failing case reproducible from the printed parameters.
    std::mt19937 rng(2024);
    const int widths[] = { 1, 2, 4, 6, 8, 12, 16, 20, 24, 32, 48, 64 };
    const int heights[] = { 1, 4, 7 };
    // Eight rows and columns on every side cover the reach of the 8-tap filter before and after
    // each sample, so all reads stay inside src.
    const int margin = 8;
    for (const Variant& v : kVariants) {
        const int phases = v.taps == 8 ? 4 : 8;
        for (int bitDepth = 8; bitDepth <= 12; bitDepth++) {
            for (Content content :
                { Content::Random, Content::Extremes, Content::AllMax, Content::AllZero }) {
                for (int width : widths) {
                    for (int height : heights) {
                        // The stride exceeds the width plus both margins by 3, so it differs from
                        // the block width.
                        const int stride = width + 2 * margin + 3;
                        std::vector<Pel> src(size_t(stride) * (height + 2 * margin));
                        fill(src, v.first, bitDepth, content, rng);
                        const Pel* origin = src.data() + margin * stride + margin;
                        const int dstStride = width + 5;
                        // Phase 0 is never passed to either pass; only fractional phases 1 to
                        // phases - 1 are compared.
                        for (int phase = 1; phase < phases; phase++) {
                            const int8_t* coeff = v.taps == 8 ? g_lumaFilter[phase] : g_chromaFilter[phase];
                            // Both outputs start with the same fill and have 5 padding columns per
                            // row. Comparing the whole vectors therefore also fails when only one
                            // pass writes beyond the width.
                            std::vector<Pel> fast(size_t(dstStride) * height, Pel(0x5555));
                            std::vector<Pel> plain(fast);
                            v.fast(origin, stride, fast.data(), dstStride, width, height, coeff, bitDepth);
                            v.plain(origin, stride, plain.data(), dstStride, width, height, coeff, bitDepth);
                            // The content is printed as its enum index, 0 to 3 in declaration
                            // order.
                            ASSERT_EQ(fast, plain)
                                << v.name << ", bit depth " << bitDepth << ", block " << width << "x"
                                << height << ", phase " << phase << ", content " << int(content);
                        }
                    }
                }
            }
        }
    }
}
} // namespace
