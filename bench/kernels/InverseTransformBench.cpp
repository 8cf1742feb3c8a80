// Plain against sparse inverse transform on 32x32 and 8x8 blocks: DC only,
// a 4x4 corner, an 8x8 corner and a full block.

#include "common/InverseTransform.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<TCoeff> cornerBlock(int log2Size, int corner)
{
    const int n = 1 << log2Size;
    std::mt19937 rng(17);
    std::vector<TCoeff> block(n * n, 0);
    for (int y = 0; y < corner; ++y)
        for (int x = 0; x < corner; ++x)
            block[y * n + x] = TCoeff(int(rng() % 401) - 200);
    return block;
}

void plainTransform(benchmark::State& state)
{
    const int log2Size = int(state.range(0));
    const std::vector<TCoeff> source = cornerBlock(log2Size, int(state.range(1)));
    std::vector<TCoeff> block(source.size());
    for (auto _ : state) {
        block = source;
        inverseTransform2D(block.data(), log2Size, false, 8, false);
        benchmark::DoNotOptimize(block.data());
    }
}

void sparseTransform(benchmark::State& state)
{
    const int log2Size = int(state.range(0));
    const int corner = int(state.range(1));
    const std::vector<TCoeff> source = cornerBlock(log2Size, corner);
    std::vector<TCoeff> block(source.size());
    for (auto _ : state) {
        block = source;
        inverseTransform2DSparse(block.data(), log2Size, false, 8, false, corner, corner);
        benchmark::DoNotOptimize(block.data());
    }
}

// (log2 size, corner size) pairs: DC only, small corners, full blocks.
void blockShapes(benchmark::internal::Benchmark* b)
{
    static const int shapes[][2] = { { 5, 1 }, { 5, 4 }, { 5, 8 }, { 5, 32 }, { 3, 1 }, { 3, 8 } };
    for (const auto& shape : shapes)
        b->Args({ shape[0], shape[1] });
}

} // namespace

BENCHMARK(plainTransform)->Apply(blockShapes);
BENCHMARK(sparseTransform)->Apply(blockShapes);
