// The vectorisable combinations of predictions against their plain one-sample versions, on
// random intermediates of the whole range a filter pass produces, random weights, offsets and
// denominators, bit depths 8..12 and widths that leave runs of every length.
#include "common/TComSubpelFilter.h"
#include "common/TComWeightPrediction.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
// a and b are the two input predictions; fast and plain receive the outputs of the two
// implementations. All four use the same stride.
struct Blocks {
    int width, height, stride;
    std::vector<Pel> a, b, fast, plain;
};

Blocks makeBlocks(int width, int height, int bitDepth, std::mt19937& rng)
{
    const int maxValue = (1 << bitDepth) - 1;
    // Same bounds as a first filter pass over samples 0..max. For 8-bit, -24 * 255 = -6120 and 88
    // * 255 = 22440, shifted right by 6 - shift, then lowered by 8192.
    const int shift = TComSubpelFilter::intermediateShift(bitDepth);
    // Intermediates from a first pass: -24 .. 88 times the largest sample, before the shift.
    std::uniform_int_distribution<int> any(
        -((24 * maxValue) >> (6 - shift)) - 8192, ((88 * maxValue) >> (6 - shift)) - 8192);
    // The stride is width + 3. The inputs are random in their padding too, so an implementation
    // that reads past the width sees varying data.
    Blocks blocks { width, height, width + 3, {}, {}, {}, {} };
    const size_t size = size_t(blocks.stride) * height;
    blocks.a.resize(size);
    blocks.b.resize(size);
    for (size_t i = 0; i < size; i++) {
        blocks.a[i] = static_cast<Pel>(any(rng));
        blocks.b[i] = static_cast<Pel>(any(rng));
    }
    // -3 lies outside 0..max. Padding an implementation never writes stays -3 in both outputs, and
    // a write into the padding by only one of them shows up in the comparison.
    blocks.fast.assign(size, Pel(-3));
    blocks.plain = blocks.fast;
    return blocks;
}

// Draws one weight and one offset. For example, log2Denom 3 gives weights 8 - 128 = -120 up to 8 +
// 127 = 135. For 10-bit the offset lies in -512..511.
WeightParams randomWeights(int bitDepth, int log2Denom, std::mt19937& rng)
{
    // Weight (1 << denominator) + delta with delta -128..127; offsets as high precision offsets
    // allow them, which covers the scaled 8-bit ones.
    std::uniform_int_distribution<int> delta(-128, 127);
    std::uniform_int_distribution<int> offset(-(1 << (bitDepth - 1)), (1 << (bitDepth - 1)) - 1);
    WeightParams wp;
    wp.log2Denom = log2Denom;
    wp.weight = (1 << log2Denom) + delta(rng);
    wp.offset = offset(rng);
    return wp;
}

TEST(WeightKernel, FastCombinationsMatchPlainOnes)
{
    std::mt19937 rng(99);
    // Widths such as 6, 12 and 33 leave remainders after the runs of 8 and 4, and 1 and 2 are
    // shorter than any run.
    const int widths[] = { 1, 2, 4, 6, 8, 12, 16, 24, 33, 64 };
    for (int bitDepth = 8; bitDepth <= 12; bitDepth++) {
        for (int width : widths) {
            for (int log2Denom = 0; log2Denom <= 7; log2Denom++) {
                // Fresh inputs, sentinel-filled outputs and weights for each bit depth, width and
                // denominator, with 3 rows.
                Blocks k = makeBlocks(width, 3, bitDepth, rng);
                const WeightParams wp0 = randomWeights(bitDepth, log2Denom, rng);
                const WeightParams wp1 = randomWeights(bitDepth, log2Denom, rng);
                const char* what = "";
                // Records which combination is being checked, so the failure message names it
                // along with the parameters.
                auto check = [&](const char* name) {
                    what = name;
                    ASSERT_EQ(k.fast, k.plain)
                        << what << ", bit depth " << bitDepth << ", width " << width << ", denominator "
                        << log2Denom << ", weights " << wp0.weight << "/" << wp1.weight << ", offsets "
                        << wp0.offset << "/" << wp1.offset;
                };
                // Each pair writes fast and plain from the same inputs. The next pair overwrites
                // the same outputs, so each check compares only the latest pair.
                TComWeightPrediction::defaultUni(
                    k.a.data(), k.stride, k.fast.data(), k.stride, width, k.height, bitDepth);
                TComWeightPrediction::defaultUniPlain(
                    k.a.data(), k.stride, k.plain.data(), k.stride, width, k.height, bitDepth);
                check("default uni");
                TComWeightPrediction::defaultBi(k.a.data(), k.stride, k.b.data(), k.stride, k.fast.data(),
                    k.stride, width, k.height, bitDepth);
                TComWeightPrediction::defaultBiPlain(k.a.data(), k.stride, k.b.data(), k.stride,
                    k.plain.data(), k.stride, width, k.height, bitDepth);
                check("default bi");
                // The uni versions take only wp0; the bi versions take wp0 for a and wp1 for b.
                TComWeightPrediction::explicitUni(
                    k.a.data(), k.stride, k.fast.data(), k.stride, width, k.height, wp0, bitDepth);
                TComWeightPrediction::explicitUniPlain(
                    k.a.data(), k.stride, k.plain.data(), k.stride, width, k.height, wp0, bitDepth);
                check("explicit uni");
                TComWeightPrediction::explicitBi(k.a.data(), k.stride, k.b.data(), k.stride, k.fast.data(),
                    k.stride, width, k.height, wp0, wp1, bitDepth);
                TComWeightPrediction::explicitBiPlain(k.a.data(), k.stride, k.b.data(), k.stride,
                    k.plain.data(), k.stride, width, k.height, wp0, wp1, bitDepth);
                check("explicit bi");
            }
        }
    }
}
} // namespace
