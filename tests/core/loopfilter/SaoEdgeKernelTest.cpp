// The row-wise edge offset against the plain sample-by-sample kernel: every edge class, every
// combination of available neighbours, block sizes from the smallest to a full CTU, bit depths
// 8..12, random and flat content with random offsets.
#include "common/SaoKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
SaoNeighbours neighboursFromBits(int bits)
{
    SaoNeighbours n;
    n.left = bits & 1;
    n.right = bits & 2;
    n.above = bits & 4;
    n.below = bits & 8;
    n.aboveLeft = bits & 16;
    n.aboveRight = bits & 32;
    n.belowLeft = bits & 64;
    n.belowRight = bits & 128;
    return n;
}

TEST(SaoEdgeKernel, RowWiseMatchesPlainKernel)
{
    std::mt19937 rng(77);
    struct Size {
        int width, height;
    };
    const Size sizes[] = { { 1, 1 }, { 2, 5 }, { 3, 3 }, { 4, 4 }, { 9, 3 }, { 16, 16 }, { 17, 11 },
        { 32, 32 }, { 64, 64 } };
    for (int bitDepth = 8; bitDepth <= 12; bitDepth++) {
        const int maxValue = (1 << bitDepth) - 1;
        // Largest offset magnitude: 7 scaled by the offset scale of the bit depth.
        const int maxOffset = 7 << (bitDepth > 10 ? bitDepth - 10 : 0);
        std::uniform_int_distribution<int> offset(-maxOffset, maxOffset);
        for (const Size& size : sizes) {
            const int stride = size.width + 2;
            std::vector<Pel> src(size_t(stride) * (size.height + 2));
            // Random content near the extremes and in the middle, and a flat area with small bumps,
            // so that every category and the clipping occur.
            std::uniform_int_distribution<int> any(0, maxValue);
            std::uniform_int_distribution<int> bump(-1, 1);
            for (size_t i = 0; i < src.size(); i++)
                src[i] = static_cast<Pel>(
                    i % 3 ? any(rng) : std::max(0, std::min(maxValue, maxValue / 2 + bump(rng))));
            const Pel* block = src.data() + stride + 1;
            for (int edgeClass = 0; edgeClass < kSaoEdgeClasses; edgeClass++) {
                for (int bits = 0; bits < 256; bits++) {
                    const SaoNeighbours neighbours = neighboursFromBits(bits);
                    const int offsetVal[5] = { 0, offset(rng), offset(rng), offset(rng), offset(rng) };
                    const int dstStride = size.width + 3;
                    std::vector<Pel> fast(size_t(dstStride) * size.height, Pel(-7));
                    std::vector<Pel> plain(fast);
                    saoEdgeOffset(block, stride, fast.data(), dstStride, size.width, size.height, edgeClass,
                        offsetVal, bitDepth, neighbours);
                    saoEdgeOffsetPlain(block, stride, plain.data(), dstStride, size.width, size.height,
                        edgeClass, offsetVal, bitDepth, neighbours);
                    ASSERT_EQ(fast, plain)
                        << "bit depth " << bitDepth << ", block " << size.width << "x" << size.height
                        << ", class " << edgeClass << ", neighbours " << bits;
                }
            }
        }
    }
}
} // namespace
