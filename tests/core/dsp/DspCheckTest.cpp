// Every SIMD entry of the kernel tables against the C entry, at every level
// the machine has: one case per (kernel, level), each over block sizes, bit
// depths and random, extreme-valued inputs. Outputs sit inside guard samples
// that must stay untouched; inputs sit in buffers holding exactly the samples
// the kernel may read, so that sanitizer builds catch over-reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/InterTables.h"
#include "dsp/DspContext.h"

namespace {

using Rng = std::mt19937;

// Samples of guard on each side of every output block; pixel_narrow also pads its byte output by
// this many.
constexpr int kGuard = 16;
// Guard samples are preset to this value, so any write into the guard shows as a change.
constexpr Pel kSentinel = Pel(0x5a5a);
const int kBitDepths[] = { 8, 10, 12 };
// Widths from 1 to 64, including odd and non-power-of-two ones, so partial rows get exercised.
const int kWidths[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
const int kHeights[] = { 1, 3, 6, 64 };

// Both bounds are inclusive.
int randomIn(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Input values: random within [lo, hi], or only the two extremes.
enum class Fill { Random, Extremes };
const Fill kFills[] = { Fill::Random, Fill::Extremes };

int sampleOf(Rng& rng, Fill fill, int lo, int hi)
{
    // Extremes picks hi or lo from the low bit of a raw draw, so both extremes come up about
    // equally often.
    return fill == Fill::Random ? randomIn(rng, lo, hi) : (rng() & 1 ? hi : lo);
}

// A width x height plane with `margin` readable samples on each side.
struct Plane {
    // stride is the width plus both margins, e.g. w 8, h 6, margin 4 give stride 16 and 16 x 14 =
    // 224 samples.
    int width, height, margin, stride;
    std::vector<Pel> data;
    Plane(int w, int h, int m)
        : width(w)
        , height(h)
        , margin(m)
        , stride(w + 2 * m)
        , data(size_t(w + 2 * m) * (h + 2 * m))
    {
    }
    // Skips margin rows and margin columns to reach the first sample of the block.
    Pel* origin() { return data.data() + margin * stride + margin; }
    void fill(Rng& rng, Fill f, int lo, int hi)
    {
        // The margin is filled too, so reads a kernel may make beyond the block see real values.
        for (Pel& s : data)
            s = Pel(sampleOf(rng, f, lo, hi));
    }
};

// An output block in a frame of guard samples, for the reference and the tested kernel.
struct Output {
    // ref receives the C entry's output and opt the tested entry's, in identical buffers.
    Plane ref, opt;
    Output(int w, int h)
        : ref(w, h, kGuard)
        , opt(w, h, kGuard)
    {
        std::fill(ref.data.begin(), ref.data.end(), kSentinel);
        // Both buffers start as all sentinel before either kernel runs.
        opt.data = ref.data;
    }
    // Same samples everywhere and the guard untouched.
    ::testing::AssertionResult matches(const std::string& what) const
    {
        // Walks the whole buffer in block coordinates, guard included. Any sample where the
        // outputs differ fails, and so does a guard sample of the tested output that is no longer
        // the sentinel. Only the first mismatch is reported.
        for (int y = -kGuard; y < ref.height + kGuard; y++)
            for (int x = -kGuard; x < ref.width + kGuard; x++) {
                const size_t i = size_t(y + kGuard) * ref.stride + (x + kGuard);
                const bool inside = x >= 0 && y >= 0 && x < ref.width && y < ref.height;
                if (ref.data[i] != opt.data[i] || (!inside && opt.data[i] != kSentinel))
                    return ::testing::AssertionFailure()
                        << what << ": sample (" << x << "," << y << ") C " << ref.data[i] << " tested "
                        << opt.data[i] << (inside ? "" : " (guard)");
            }
        return ::testing::AssertionSuccess();
    }
};

std::string describe(const char* kernel, int w, int h, int bitDepth, Fill fill)
{
    return std::string(kernel) + " " + std::to_string(w) + "x" + std::to_string(h) + " bit depth "
        + std::to_string(bitDepth) + (fill == Fill::Random ? " random" : " extremes");
}

// Calls body(w, h, bitDepth, fill) over every block size, bit depth and fill.
template <class Body> void forEachShape(Body&& body)
{
    // 3 bit depths x 2 fills x 12 widths x 4 heights give 288 shapes per kernel.
    for (int bitDepth : kBitDepths)
        for (Fill fill : kFills)
            for (int w : kWidths)
                for (int h : kHeights) {
                    // An ASSERT inside body only leaves the lambda, so this check stops the loops
                    // after the first fatal failure instead of running every remaining shape.
                    if (::testing::Test::HasFatalFailure())
                        return;
                    body(w, h, bitDepth, fill);
                }
}

// Intermediate predictions: anything a filter pass can produce, or the 16-bit extremes.
void fillIntermediate(Plane& p, Rng& rng, Fill fill)
{
    // Random fill stays within the range given here, while Extremes uses the ends of the 16-bit
    // range.
    p.fill(rng, fill, fill == Fill::Random ? -14400 : -32768, fill == Fill::Random ? 22500 : 32767);
}

using Check = std::function<void(const DspContext& c, const DspContext& opt, Rng& rng)>;

// One comparable kernel: overridden compares the C and tested table entries, and check runs both
// entries on the same inputs.
struct KernelCase {
    std::string name;
    // Whether the tested table has its own entry (else there is nothing to compare).
    std::function<bool(const DspContext& c, const DspContext& opt)> overridden;
    Check check;
};

void addPutCases(std::vector<KernelCase>& cases)
{
    // 2 filter sets x 4 kinds x final or intermediate output give 16 cases, e.g.
    // "mc_put_chroma_hv_intermediate".
    const char* kinds[] = { "copy", "h", "v", "hv" };
    for (int taps : { MC_LUMA, MC_CHROMA })
        for (int kind = 0; kind < 4; kind++)
            for (int intermediate = 0; intermediate < 2; intermediate++) {
                const std::string name = std::string("mc_put_") + (taps == MC_LUMA ? "luma_" : "chroma_")
                    + kinds[kind] + (intermediate ? "_intermediate" : "_final");
                KernelCase k;
                k.name = name;
                // Captured by value, because the lambdas run long after these loop variables are
                // gone.
                k.overridden = [=](const DspContext& c, const DspContext& opt) {
                    return c.mc.put[taps][kind][intermediate] != opt.mc.put[taps][kind][intermediate];
                };
                k.check = [=](const DspContext& c, const DspContext& opt, Rng& rng) {
                    // Luma has 8 taps and 4 phases, chroma 4 taps and 8 phases. The source margin
                    // is half the tap count, 4 or 2 samples.
                    const int n = taps == MC_LUMA ? 8 : 4;
                    const int phases = taps == MC_LUMA ? 4 : 8;
                    forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                        Plane src(w, h, n / 2);
                        src.fill(rng, fill, 0, (1 << bitDepth) - 1);
                        // A random phase per shape: across the shapes every phase comes up.
                        const int fx = kind & MC_H ? 1 + randomIn(rng, 0, phases - 2) : 0;
                        const int fy = kind & MC_V ? 1 + randomIn(rng, 0, phases - 2) : 0;
                        const int8_t* cx
                            = fx ? (taps == MC_LUMA ? g_lumaFilter[fx] : g_chromaFilter[fx]) : nullptr;
                        const int8_t* cy
                            = fy ? (taps == MC_LUMA ? g_lumaFilter[fy] : g_chromaFilter[fy]) : nullptr;
                        Output out(w, h);
                        // Both entries read the same source and write separate outputs, so a
                        // source change by one entry would also affect the other's input.
                        c.mc.put[taps][kind][intermediate](out.ref.origin(), out.ref.stride, src.origin(),
                            src.stride, w, h, cx, cy, bitDepth);
                        opt.mc.put[taps][kind][intermediate](out.opt.origin(), out.opt.stride, src.origin(),
                            src.stride, w, h, cx, cy, bitDepth);
                        ASSERT_TRUE(out.matches(describe(name.c_str(), w, h, bitDepth, fill) + " phase "
                            + std::to_string(fx) + "," + std::to_string(fy)));
                    });
                };
                cases.push_back(k);
            }
}

// The weight is drawn from -128 to 127; the offset is drawn from the same range and scaled to the
// bit depth, e.g. at 10 bits by 4, giving -512 to 508.
WeightParams randomWeight(Rng& rng, int bitDepth, int log2Denom)
{
    WeightParams wp;
    wp.log2Denom = log2Denom;
    wp.weight = randomIn(rng, -128, 127);
    wp.offset = randomIn(rng, -128, 127) * (1 << (bitDepth - 8));
    return wp;
}

void addCombineCases(std::vector<KernelCase>& cases)
{
    cases.push_back(
        { "mc_avg_uni", [](const DspContext& c, const DspContext& o) { return c.mc.avgUni != o.mc.avgUni; },
            [](const DspContext& c, const DspContext& opt, Rng& rng) {
                forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                    // A margin of 0 makes the vector end right at the block, so a read past it is
                    // out of bounds.
                    Plane a(w, h, 0);
                    fillIntermediate(a, rng, fill);
                    Output out(w, h);
                    c.mc.avgUni(a.origin(), a.stride, out.ref.origin(), out.ref.stride, w, h, bitDepth);
                    opt.mc.avgUni(a.origin(), a.stride, out.opt.origin(), out.opt.stride, w, h, bitDepth);
                    ASSERT_TRUE(out.matches(describe("mc_avg_uni", w, h, bitDepth, fill)));
                });
            } });
    cases.push_back(
        { "mc_avg_bi", [](const DspContext& c, const DspContext& o) { return c.mc.avgBi != o.mc.avgBi; },
            [](const DspContext& c, const DspContext& opt, Rng& rng) {
                forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                    Plane a(w, h, 0), b(w, h, 0);
                    fillIntermediate(a, rng, fill);
                    fillIntermediate(b, rng, fill);
                    Output out(w, h);
                    c.mc.avgBi(a.origin(), a.stride, b.origin(), b.stride, out.ref.origin(), out.ref.stride,
                        w, h, bitDepth);
                    opt.mc.avgBi(a.origin(), a.stride, b.origin(), b.stride, out.opt.origin(), out.opt.stride,
                        w, h, bitDepth);
                    ASSERT_TRUE(out.matches(describe("mc_avg_bi", w, h, bitDepth, fill)));
                });
            } });
    cases.push_back({ "mc_weight_uni",
        [](const DspContext& c, const DspContext& o) { return c.mc.weightUni != o.mc.weightUni; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                Plane a(w, h, 0);
                fillIntermediate(a, rng, fill);
                // The denominator shift is drawn from 0 to 7 for each shape.
                const WeightParams wp = randomWeight(rng, bitDepth, randomIn(rng, 0, 7));
                Output out(w, h);
                c.mc.weightUni(a.origin(), a.stride, out.ref.origin(), out.ref.stride, w, h, wp, bitDepth);
                opt.mc.weightUni(a.origin(), a.stride, out.opt.origin(), out.opt.stride, w, h, wp, bitDepth);
                ASSERT_TRUE(out.matches(describe("mc_weight_uni", w, h, bitDepth, fill)));
            });
        } });
    cases.push_back({ "mc_weight_bi",
        [](const DspContext& c, const DspContext& o) { return c.mc.weightBi != o.mc.weightBi; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                Plane a(w, h, 0), b(w, h, 0);
                fillIntermediate(a, rng, fill);
                fillIntermediate(b, rng, fill);
                // Both directions share one denominator, drawn once, while weights and offsets are
                // drawn separately.
                const int log2Denom = randomIn(rng, 0, 7);
                const WeightParams wp0 = randomWeight(rng, bitDepth, log2Denom);
                const WeightParams wp1 = randomWeight(rng, bitDepth, log2Denom);
                Output out(w, h);
                c.mc.weightBi(a.origin(), a.stride, b.origin(), b.stride, out.ref.origin(), out.ref.stride, w,
                    h, wp0, wp1, bitDepth);
                opt.mc.weightBi(a.origin(), a.stride, b.origin(), b.stride, out.opt.origin(), out.opt.stride,
                    w, h, wp0, wp1, bitDepth);
                ASSERT_TRUE(out.matches(describe("mc_weight_bi", w, h, bitDepth, fill)));
            });
        } });
}

void addResidualAndSaoCases(std::vector<KernelCase>& cases)
{
    cases.push_back({ "itx_add_residual",
        [](const DspContext& c, const DspContext& o) { return c.itx.addResidual != o.itx.addResidual; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                const int maxValue = (1 << bitDepth) - 1;
                Plane res(w, h, 0);
                // Residuals span the whole 16-bit range, so the clip to maxValue is reached often.
                res.fill(rng, fill, -32768, 32767);
                // The prediction sits inside guard samples too, so pred.matches checks that
                // neither entry wrote to it.
                Output pred(w, h), picture(w, h);
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++)
                        pred.ref.origin()[y * pred.ref.stride + x] = Pel(sampleOf(rng, fill, 0, maxValue));
                // The opt side gets an identical prediction, sentinels included.
                pred.opt.data = pred.ref.data;
                c.itx.addResidual(pred.ref.origin(), pred.ref.stride, res.origin(), res.stride,
                    picture.ref.origin(), picture.ref.stride, w, h, maxValue);
                opt.itx.addResidual(pred.opt.origin(), pred.opt.stride, res.origin(), res.stride,
                    picture.opt.origin(), picture.opt.stride, w, h, maxValue);
                const std::string what = describe("itx_add_residual", w, h, bitDepth, fill);
                ASSERT_TRUE(pred.matches(what + " prediction"));
                ASSERT_TRUE(picture.matches(what + " picture"));
                // In place, as reconstruction calls it.
                Output inPlace(w, h);
                // Prediction and destination are the same buffer here, each side with its own
                // copy.
                inPlace.ref.data = inPlace.opt.data = pred.ref.data;
                c.itx.addResidual(inPlace.ref.origin(), inPlace.ref.stride, res.origin(), res.stride,
                    inPlace.ref.origin(), inPlace.ref.stride, w, h, maxValue);
                opt.itx.addResidual(inPlace.opt.origin(), inPlace.opt.stride, res.origin(), res.stride,
                    inPlace.opt.origin(), inPlace.opt.stride, w, h, maxValue);
                ASSERT_TRUE(inPlace.matches(what + " in place"));
            });
        } });
    cases.push_back({ "sao_edge",
        [](const DspContext& c, const DspContext& o) { return c.sao.edge != o.sao.edge; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                // A margin of 1, since edge offsets compare each sample with neighbours one sample
                // away.
                Plane src(w, h, 1);
                // Few distinct values make every edge category frequent.
                const int maxValue = (1 << bitDepth) - 1;
                for (Pel& s : src.data)
                    s = Pel(fill == Fill::Random ? randomIn(rng, 0, 3) * (maxValue / 3) + randomIn(rng, 0, 1)
                                                 : (rng() & 1 ? maxValue : 0));
                // At 8 bits the offsets lie within ±31, at 10 bits ±127 and at 12 bits ±511;
                // offsetVal[0] stays 0.
                const int range = (1 << (bitDepth - 5 + 2)) - 1;
                const int offsetVal[5] = { 0, randomIn(rng, -range, range), randomIn(rng, -range, range),
                    randomIn(rng, -range, range), randomIn(rng, -range, range) };
                SaoNeighbours n;
                bool* flags[] = { &n.left, &n.right, &n.above, &n.below, &n.aboveLeft, &n.aboveRight,
                    &n.belowLeft, &n.belowRight };
                for (bool* f : flags)
                    *f = rng() % 4 != 0;
                // Every edge class runs on the same source, offsets and neighbour flags.
                for (int edgeClass = 0; edgeClass < kSaoEdgeClasses; edgeClass++) {
                    Output out(w, h);
                    c.sao.edge(src.origin(), src.stride, out.ref.origin(), out.ref.stride, w, h, edgeClass,
                        offsetVal, bitDepth, n, nullptr, 0);
                    opt.sao.edge(src.origin(), src.stride, out.opt.origin(), out.opt.stride, w, h, edgeClass,
                        offsetVal, bitDepth, n, nullptr, 0);
                    ASSERT_TRUE(out.matches(
                        describe("sao_edge", w, h, bitDepth, fill) + " class " + std::to_string(edgeClass)));
                }
            });
        } });
    cases.push_back(
        { "sao_band", [](const DspContext& c, const DspContext& o) { return c.sao.band != o.sao.band; },
            [](const DspContext& c, const DspContext& opt, Rng& rng) {
                forEachShape([&](int w, int h, int bitDepth, Fill fill) {
                    Plane src(w, h, 0);
                    src.fill(rng, fill, 0, (1 << bitDepth) - 1);
                    const int range = (1 << (bitDepth - 5 + 2)) - 1;
                    // Four consecutive bands as coded, or every band set.
                    int bandOffset[kSaoBands] = {};
                    // One shape in four sets every band; otherwise four bands from position on are
                    // set, wrapping past the last band, e.g. a start at kSaoBands - 2 sets bands
                    // kSaoBands - 2, kSaoBands - 1, 0 and 1.
                    const bool all = rng() % 4 == 0;
                    const int position = randomIn(rng, 0, kSaoBands - 1);
                    for (int k = 0; k < (all ? kSaoBands : 4); k++)
                        bandOffset[(position + k) % kSaoBands] = randomIn(rng, -range, range);
                    Output out(w, h);
                    c.sao.band(src.origin(), src.stride, out.ref.origin(), out.ref.stride, w, h, bandOffset,
                        bitDepth, nullptr, 0);
                    opt.sao.band(src.origin(), src.stride, out.opt.origin(), out.opt.stride, w, h, bandOffset,
                        bitDepth, nullptr, 0);
                    ASSERT_TRUE(out.matches(describe("sao_band", w, h, bitDepth, fill)));
                    // In place, as the SAO driver runs it.
                    Output inPlace(w, h);
                    // Only the block is copied, so the guard keeps its sentinels.
                    for (int y = 0; y < h; y++)
                        std::copy_n(
                            src.origin() + y * src.stride, w, inPlace.ref.origin() + y * inPlace.ref.stride);
                    inPlace.opt.data = inPlace.ref.data;
                    c.sao.band(inPlace.ref.origin(), inPlace.ref.stride, inPlace.ref.origin(),
                        inPlace.ref.stride, w, h, bandOffset, bitDepth, nullptr, 0);
                    opt.sao.band(inPlace.opt.origin(), inPlace.opt.stride, inPlace.opt.origin(),
                        inPlace.opt.stride, w, h, bandOffset, bitDepth, nullptr, 0);
                    ASSERT_TRUE(inPlace.matches(describe("sao_band", w, h, bitDepth, fill) + " in place"));
                    // The in-place result must equal the out-of-place one across the whole buffer,
                    // guard included.
                    ASSERT_EQ(inPlace.ref.data, out.ref.data) << describe("sao_band", w, h, bitDepth, fill);
                });
            } });
}

void addTransformCases(std::vector<KernelCase>& cases)
{
    const char* names[] = { "itx_dst4", "itx_dct4", "itx_dct8", "itx_dct16", "itx_dct32" };
    for (int kind = TX_DST4; kind <= TX_DCT32; kind++) {
        // names[kind] assumes TX_DST4 to TX_DCT32 run consecutively from 0 in this order.
        const std::string name = names[kind];
        cases.push_back({ name,
            [=](const DspContext& c, const DspContext& o) {
                return c.itx.inverse[kind] != o.itx.inverse[kind];
            },
            [=](const DspContext& c, const DspContext& opt, Rng& rng) {
                // DST4 and DCT4 give 4, and each later kind doubles it: 8, 16, 32.
                const int n = kind == TX_DST4 ? 4 : 4 << (kind - TX_DCT4);
                for (int bitDepth : { 8, 10, 12, 16 })
                    for (bool extended : { false, true })
                        for (Fill fill : kFills)
                            for (int round = 0; round < 12; round++) {
                                // Corners from a DC-only block to the whole block; outside the
                                // corner the buffer holds junk no entry may read.
                                const int w = round == 0 ? 1 : round == 1 ? n : randomIn(rng, 1, n);
                                const int h = round == 0 ? 1 : round == 1 ? n : randomIn(rng, 1, n);
                                // Rounds 2, 5, 8 and 11 use the full 16-bit range (-32768 to
                                // 32767); the others use -601 to 600.
                                const int range = round % 3 == 2 ? 32767 : 600;
                                std::vector<TCoeff> block(size_t(n) * n);
                                for (int y = 0; y < n; y++)
                                    for (int x = 0; x < n; x++)
                                        block[size_t(y) * n + x] = x < w && y < h
                                            ? TCoeff(sampleOf(rng, fill, -range - 1, range))
                                            : TCoeff(randomIn(rng, -99999, 99999));
                                // Each entry gets its own copy of the coefficients. Only the
                                // residuals are compared, so changes an entry makes to its
                                // coefficients are not checked.
                                std::vector<TCoeff> ref = block, out = block;
                                Output residual(n, n);
                                c.itx.inverse[kind](ref.data(), residual.ref.origin(), residual.ref.stride,
                                    bitDepth, extended, w, h);
                                opt.itx.inverse[kind](out.data(), residual.opt.origin(), residual.opt.stride,
                                    bitDepth, extended, w, h);
                                ASSERT_TRUE(residual.matches(name + " corner " + std::to_string(w) + "x"
                                    + std::to_string(h) + " bit depth " + std::to_string(bitDepth)
                                    + (extended ? " extended" : "")
                                    + (fill == Fill::Random ? " random" : " extremes")));
                            }
            } });
    }
}

// A side x side plane with an edge through its middle: flat sides a step
// apart with noise of a random amplitude, or only extreme samples.
std::vector<Pel> edgePlane(Rng& rng, int side, int bitDepth, bool vertical, int stepShiftMax, bool extremes)
{
    const int maxValue = (1 << bitDepth) - 1;
    // The noise amplitude is 2^k - 1 for k from 0 to bitDepth, and samples move by at most half of
    // it. At k = 3 the offset is -3 to 3.
    const int noise = (1 << randomIn(rng, 0, bitDepth)) - 1;
    // The step is shifted down by a random amount so that small steps come up too, e.g. -200 >> 2
    // is -50. Samples on the second half get the step added.
    const int step = randomIn(rng, -maxValue, maxValue) >> randomIn(rng, 0, stepShiftMax);
    const int base = randomIn(rng, 0, maxValue);
    std::vector<Pel> plane(size_t(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const bool qSide = (vertical ? x : y) >= side / 2;
            const int v = base + (qSide ? step : 0) + randomIn(rng, -noise, noise) / 2;
            plane[size_t(y) * side + x]
                = Pel(extremes ? (rng() & 1 ? maxValue : 0) : std::min(maxValue, std::max(0, v)));
        }
    return plane;
}

void addDeblockingCases(std::vector<KernelCase>& cases)
{
    cases.push_back({ "deblock_luma",
        [](const DspContext& c, const DspContext& o) { return c.deblock.luma != o.deblock.luma; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            // A 16x16 plane with the edge through its middle: flat sides with
            // a step and noise of every amplitude reach the strong, normal and
            // no-filter decisions; extremes and protected sides included.
            constexpr int kSide = 16;
            // 4 bit depths x 2 directions x 400 rounds; every tenth round (round 9, 19, ...) uses
            // an extremes-only plane.
            for (int bitDepth : { 8, 10, 12, 14 })
                for (bool vertical : { true, false })
                    for (int round = 0; round < 400; round++) {
                        const std::vector<Pel> plane
                            = edgePlane(rng, kSide, bitDepth, vertical, bitDepth, round % 10 == 9);
                        LumaSegmentParams params;
                        // bS is 0 to 2. qpQ equals qpP three times in four, and each side is
                        // protected one time in eight.
                        params.bS = randomIn(rng, 0, 2);
                        params.qpP = randomIn(rng, 0, 51);
                        params.qpQ = rng() % 4 ? params.qpP : randomIn(rng, 0, 51);
                        params.betaOffsetDiv2 = randomIn(rng, -6, 6);
                        params.tcOffsetDiv2 = randomIn(rng, -6, 6);
                        params.bitDepth = bitDepth;
                        params.protectP = rng() % 8 == 0;
                        params.protectQ = rng() % 8 == 0;
                        std::vector<Pel> ref = plane, out = plane;
                        // The four-line segment starts at most kSide - 4, so all four lines fit in
                        // the plane.
                        const int along = randomIn(rng, 0, kSide - 4);
                        auto edgeOf = [&](std::vector<Pel>& p) {
                            return vertical ? verticalEdge(p.data(), kSide, kSide / 2, along)
                                            : horizontalEdge(p.data(), kSide, along, kSide / 2);
                        };
                        const FilteredWidth wRef = c.deblock.luma(edgeOf(ref), params);
                        const FilteredWidth wOpt = opt.deblock.luma(edgeOf(out), params);
                        const std::string what = std::string("deblock_luma ")
                            + (vertical ? "vertical" : "horizontal") + " bit depth "
                            + std::to_string(bitDepth) + " round " + std::to_string(round);
                        // The whole plane is compared, so a write outside the segment also fails.
                        ASSERT_EQ(ref, out) << what;
                        for (int k = 0; k < 4; k++) {
                            // The filtered widths the entries report for each of the four lines
                            // must also agree.
                            ASSERT_EQ(wRef.nDp[k], wOpt.nDp[k]) << what << " line " << k;
                            ASSERT_EQ(wRef.nDq[k], wOpt.nDq[k]) << what << " line " << k;
                        }
                    }
        } });
    cases.push_back({ "deblock_chroma",
        [](const DspContext& c, const DspContext& o) { return c.deblock.chroma != o.deblock.chroma; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            // The edge through the middle of a 16x16 plane, every line count the
            // filter sees (and odd ones), steps up to the full range so that the
            // clipping to tc and to the sample range both occur.
            constexpr int kSide = 16;
            // 4 bit depths x 2 directions x 5 line counts x 150 rounds give 6000 calls per level.
            for (int bitDepth : { 8, 10, 12, 14 })
                for (bool vertical : { true, false })
                    for (int lines : { 1, 2, 3, 4, 8 })
                        for (int round = 0; round < 150; round++) {
                            const std::vector<Pel> plane
                                = edgePlane(rng, kSide, bitDepth, vertical, 4, round % 10 == 9);
                            ChromaSegmentParams params;
                            // bS is 2 three times in four, otherwise 0 or 1.
                            params.bS = rng() % 4 ? 2 : randomIn(rng, 0, 1);
                            params.qpP = randomIn(rng, 0, 51);
                            params.qpQ = rng() % 4 ? params.qpP : randomIn(rng, 0, 51);
                            params.cQpPicOffset = randomIn(rng, -12, 12);
                            params.chromaArrayType = randomIn(rng, 1, 3);
                            params.tcOffsetDiv2 = randomIn(rng, -6, 6);
                            params.bitDepth = bitDepth;
                            params.protectP = rng() % 8 == 0;
                            params.protectQ = rng() % 8 == 0;
                            std::vector<Pel> ref = plane, out = plane;
                            // The segment start leaves room for lines lines within the plane.
                            const int along = randomIn(rng, 0, kSide - lines);
                            auto edgeOf = [&](std::vector<Pel>& p) {
                                return vertical ? verticalEdge(p.data(), kSide, kSide / 2, along)
                                                : horizontalEdge(p.data(), kSide, along, kSide / 2);
                            };
                            c.deblock.chroma(edgeOf(ref), lines, params);
                            opt.deblock.chroma(edgeOf(out), lines, params);
                            ASSERT_EQ(ref, out)
                                << "deblock_chroma " << (vertical ? "vertical" : "horizontal")
                                << " bit depth " << bitDepth << " lines " << lines << " round " << round;
                        }
        } });
}

void addOutputCases(std::vector<KernelCase>& cases)
{
    cases.push_back({ "pixel_narrow",
        [](const DspContext& c, const DspContext& o) { return c.pixel.narrow != o.pixel.narrow; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            // Any 16-bit value: the low byte is kept, nothing saturates.
            for (int count : { 1, 7, 15, 16, 17, 33, 64, 1920, 1923 })
                for (Fill fill : kFills) {
                    std::vector<Pel> src(count);
                    for (Pel& s : src)
                        s = Pel(sampleOf(rng, fill, -32768, 32767));
                    // Both outputs carry kGuard bytes of 0xa5 past count, so comparing whole
                    // vectors also catches a write past the end.
                    std::vector<uint8_t> ref(count + kGuard, 0xa5), out(count + kGuard, 0xa5);
                    c.pixel.narrow(ref.data(), src.data(), count);
                    opt.pixel.narrow(out.data(), src.data(), count);
                    ASSERT_EQ(ref, out) << "pixel_narrow count " << count;
                }
        } });
}

void addIntraCases(std::vector<KernelCase>& cases)
{
    cases.push_back({ "ipred_planar",
        [](const DspContext& c, const DspContext& o) { return c.ipred.planar != o.ipred.planar; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            for (int bitDepth : kBitDepths)
                for (Fill fill : kFills)
                    for (int size : { 4, 8, 16, 32 }) {
                        // The reference row above (to x = size) and column left (to y = size).
                        Plane ref(size, size, 1);
                        ref.fill(rng, fill, 0, (1 << bitDepth) - 1);
                        Output out(size, size);
                        c.ipred.planar(ref.origin(), ref.stride, out.ref.origin(), out.ref.stride, size);
                        opt.ipred.planar(ref.origin(), ref.stride, out.opt.origin(), out.opt.stride, size);
                        ASSERT_TRUE(out.matches(describe("ipred_planar", size, size, bitDepth, fill)));
                    }
        } });
    cases.push_back({ "ipred_angular",
        [](const DspContext& c, const DspContext& o) { return c.ipred.angular != o.ipred.angular; },
        [](const DspContext& c, const DspContext& opt, Rng& rng) {
            // 3 bit depths x 2 fills x 4 sizes x 33 modes x 2 edge-filter settings give 1584 calls
            // per level.
            for (int bitDepth : kBitDepths)
                for (Fill fill : kFills)
                    for (int size : { 4, 8, 16, 32 })
                        for (int mode = 2; mode <= 34; mode++)
                            for (bool edgeFilter : { false, true }) {
                                // Reference row and column of 2 * size samples each, and the corner.
                                Plane ref(size, size, size);
                                ref.fill(rng, fill, 0, (1 << bitDepth) - 1);
                                Output out(size, size);
                                c.ipred.angular(ref.origin(), ref.stride, out.ref.origin(), out.ref.stride,
                                    size, mode, edgeFilter, bitDepth);
                                opt.ipred.angular(ref.origin(), ref.stride, out.opt.origin(), out.opt.stride,
                                    size, mode, edgeFilter, bitDepth);
                                ASSERT_TRUE(out.matches(describe("ipred_angular", size, size, bitDepth, fill)
                                    + " mode " + std::to_string(mode) + (edgeFilter ? " edge filter" : "")));
                            }
        } });
}

std::vector<KernelCase> kernelCases()
{
    // Cases are identified by their position, and instances, PrintTo, the name generator and the
    // test body each rebuild this list, so the order must stay the same on every call. The list
    // holds 33 cases: 16 + 4 + 3 + 5 + 1 + 2 + 2.
    std::vector<KernelCase> cases;
    addPutCases(cases);
    addCombineCases(cases);
    addResidualAndSaoCases(cases);
    addTransformCases(cases);
    addOutputCases(cases);
    addDeblockingCases(cases);
    addIntraCases(cases);
    return cases;
}

// An index into kernelCases() and the level whose table is tested.
struct Instance {
    size_t kernel;
    DspLevel level;
};

// Failure lines name the kernel and level instead of printing bytes.
void PrintTo(const Instance& instance, std::ostream* out)
{
    *out << kernelCases()[instance.kernel].name << " at " << dspLevelName(instance.level);
}

std::vector<Instance> instances()
{
    std::vector<Instance> all;
    const size_t kernels = kernelCases().size();
    // Every level from Sse4 up to the machine's own, by enum value, for each kernel. A machine
    // below Sse4 gives no instances.
    for (int level = int(DspLevel::Sse4); level <= int(dspMachineLevel()); level++)
        for (size_t k = 0; k < kernels; k++)
            all.push_back({ k, DspLevel(level) });
    return all;
}

class DspCheck : public ::testing::TestWithParam<Instance> { };

TEST_P(DspCheck, MatchesTheCEntry)
{
    // Built once per process, and indexed like the list the instances were made from.
    static const std::vector<KernelCase> cases = kernelCases();
    const KernelCase& kernel = cases[GetParam().kernel];
    DspContext c, opt;
    dspInit(c, DspLevel::C);
    dspInit(opt, GetParam().level);
    // dspInit may settle on a lower level than asked for, so this checks that the requested level
    // is really tested.
    ASSERT_EQ(opt.level, GetParam().level);
    // A tested entry that is the same function as the C entry has nothing to compare against.
    if (!kernel.overridden(c, opt))
        GTEST_SKIP() << "no " << dspLevelName(GetParam().level) << " entry";
    // A fixed seed gives every (kernel, level) instance the same inputs on each run, so failures
    // repeat.
    Rng rng(12345);
    kernel.check(c, opt, rng);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, DspCheck, ::testing::ValuesIn(instances()), [](const ::testing::TestParamInfo<Instance>& info) {
        // Test names join kernel and level, e.g. "sao_band_" followed by the level's name.
        return kernelCases()[info.param.kernel].name + "_" + dspLevelName(info.param.level);
    });
// Keeps an empty instance list, on a machine below Sse4, from being reported as a test error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DspCheck);

TEST(DspLevels, CapAndTablesFollowTheMachine)
{
    // The default table is the capped level's, which never exceeds the machine's.
    EXPECT_LE(int(dspCpuLevel()), int(dspMachineLevel()));
    EXPECT_EQ(dspDefault().level, dspCpuLevel());
    // "c" must force the C level and no variable must leave the machine level; other values are
    // not checked.
    const char* cap = std::getenv("ZENTRAVE_CPU");
    if (cap && std::string(cap) == "c") {
        EXPECT_EQ(dspCpuLevel(), DspLevel::C);
    }
    if (!cap) {
        EXPECT_EQ(dspCpuLevel(), dspMachineLevel());
    }
    // Asking for more than the machine has gives the machine's level.
    DspContext dsp;
    // Asking for Avx2 gives dspMachineLevel(), which on a machine without AVX2 is the lower level.
    dspInit(dsp, DspLevel::Avx2);
    EXPECT_EQ(dsp.level, dspMachineLevel());
    // Asking for C always gives C, whatever the machine supports.
    dspInit(dsp, DspLevel::C);
    EXPECT_EQ(dsp.level, DspLevel::C);
}

} // namespace
