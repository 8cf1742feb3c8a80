// Plain against vectorisable kernels of inter prediction and SAO on the block sizes that cost
// most: 8-tap horizontal and second vertical pass, bi-prediction average, explicit weighting,
// edge offset on a 64 x 64 block.

#include "common/InterTables.h"
#include "common/SaoKernels.h"
#include "common/TComSubpelFilter.h"
#include "common/TComWeightPrediction.h"

#include "RandomPlane.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
using bench::kStride;
using bench::randomPlane;

using PassFn = void (*)(const Pel*, int, Pel*, int, int, int, const int8_t*, int);

// Times one filter pass. The source is 8-bit samples for a first pass, or the wide ±10000 range an
// earlier pass produces. It is read 8 rows and columns into the plane, and the output is packed
// with stride size. Both variants use the same luma filter row and bit depth 8.
void runPass(benchmark::State& state, PassFn pass, bool intermediateSource)
{
    const int size = int(state.range(0));
    // Built before the timing loop, so only the pass itself is measured.
    const std::vector<Pel> src = intermediateSource ? randomPlane(-10000, 10000) : randomPlane(0, 255);
    std::vector<Pel> dst(size_t(size) * size);
    for (auto _ : state) {
        pass(src.data() + 8 * kStride + 8, kStride, dst.data(), size, size, size, g_lumaFilter[2], 8);
        benchmark::DoNotOptimize(dst.data());
    }
}

void lumaHorizontalPlain(benchmark::State& s)
{
    // Each plain and fast pair uses identical template arguments, so the two implementations are
    // compared on the same variant.
    runPass(s, &TComSubpelFilter::filterPassPlain<8, false, true, true>, false);
}
void lumaHorizontalFast(benchmark::State& s)
{
    runPass(s, &TComSubpelFilter::filterPass<8, false, true, true>, false);
}
void lumaSecondPassPlain(benchmark::State& s)
{
    runPass(s, &TComSubpelFilter::filterPassPlain<8, true, false, false>, true);
}
void lumaSecondPassFast(benchmark::State& s)
{
    runPass(s, &TComSubpelFilter::filterPass<8, true, false, false>, true);
}

template <bool plain> void biAverage(benchmark::State& state)
{
    const int size = int(state.range(0));
    const std::vector<Pel> a = randomPlane(-8000, 8000), b = randomPlane(-8000, 8000);
    std::vector<Pel> dst(size_t(size) * size);
    for (auto _ : state) {
        (plain ? TComWeightPrediction::defaultBiPlain : TComWeightPrediction::defaultBi)(
            a.data(), kStride, b.data(), kStride, dst.data(), size, size, size, 8);
        benchmark::DoNotOptimize(dst.data());
    }
}

template <bool plain> void weightedUni(benchmark::State& state)
{
    const int size = int(state.range(0));
    const std::vector<Pel> a = randomPlane(-8000, 8000);
    std::vector<Pel> dst(size_t(size) * size);
    // The weight is 45/32 with an offset of -3.
    WeightParams wp;
    wp.weight = 45;
    wp.offset = -3;
    wp.log2Denom = 5;
    for (auto _ : state) {
        (plain ? TComWeightPrediction::explicitUniPlain : TComWeightPrediction::explicitUni)(
            a.data(), kStride, dst.data(), size, size, size, wp, 8);
        benchmark::DoNotOptimize(dst.data());
    }
}

template <bool plain> void saoEdge(benchmark::State& state)
{
    // The benchmark argument is the edge class, registered for 0 and 2.
    const int edgeClass = int(state.range(0));
    // A narrow range of five values makes neighbours equal, higher or lower in roughly balanced
    // numbers, so all edge categories occur.
    const std::vector<Pel> src = randomPlane(100, 104);
    std::vector<Pel> dst(size_t(64) * 64);
    SaoNeighbours all;
    all.left = all.right = all.above = all.below = true;
    all.aboveLeft = all.aboveRight = all.belowLeft = all.belowRight = true;
    const int offsetVal[5] = { 0, 3, 1, -1, -3 };
    for (auto _ : state) {
        (plain ? saoEdgeOffsetPlain : saoEdgeOffset)(src.data() + kStride + 1, kStride, dst.data(), 64, 64,
            64, edgeClass, offsetVal, 8, all, nullptr, 0);
        benchmark::DoNotOptimize(dst.data());
    }
}
} // namespace

// Sizes 8, 16 and 64.
BENCHMARK(lumaHorizontalPlain)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(lumaHorizontalFast)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(lumaSecondPassPlain)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(lumaSecondPassFast)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(biAverage<true>)->Arg(16)->Arg(64);
BENCHMARK(biAverage<false>)->Arg(16)->Arg(64);
BENCHMARK(weightedUni<true>)->Arg(16)->Arg(64);
BENCHMARK(weightedUni<false>)->Arg(16)->Arg(64);
// Edge classes 0 and 2.
BENCHMARK(saoEdge<true>)->Arg(0)->Arg(2);
BENCHMARK(saoEdge<false>)->Arg(0)->Arg(2);
