#pragma once
// Motion vectors in quarter luma samples and a vector with its reference index.

#include <cstdint>

struct MotionVector {
    int16_t hor = 0;
    int16_t ver = 0;

    MotionVector() = default;
    MotionVector(int h, int v)
        : hor(static_cast<int16_t>(h))
        , ver(static_cast<int16_t>(v))
    {
    }

    // Component-wise sum wrapped to 16 bits, as vector = predictor + difference.
    MotionVector addWrapped(const MotionVector& other) const
    {
        return MotionVector(
            static_cast<int16_t>(static_cast<uint16_t>(hor) + static_cast<uint16_t>(other.hor)),
            static_cast<int16_t>(static_cast<uint16_t>(ver) + static_cast<uint16_t>(other.ver)));
    }
    bool operator==(const MotionVector& o) const { return hor == o.hor && ver == o.ver; }
    bool operator!=(const MotionVector& o) const { return !(*this == o); }
};

struct MotionEntry {
    MotionVector mv;
    int32_t refIdx = -1; // -1: the list is not used
};
