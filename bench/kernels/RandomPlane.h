// A fixed-seed plane of random samples for the kernel benchmarks.
#pragma once

#include "common/TypeDef.h"

#include <random>
#include <vector>

namespace bench {

const int kStride = 96;

// kStride x kStride samples in [low, high].
inline std::vector<Pel> randomPlane(int low, int high)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> any(low, high);
    std::vector<Pel> plane(size_t(kStride) * kStride);
    for (Pel& s : plane)
        s = Pel(any(rng));
    return plane;
}

} // namespace bench
