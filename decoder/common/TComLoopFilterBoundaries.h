#pragma once
// Positions and boundaries as the in-loop filters see them: the unit holding
// a luma sample, and whether filtering may cross from one CTU into another
// (slice and tile boundaries).

#include <cstdint>

class TComDataCU;
class TComPic;

// The unit (z-scan index) of a CTU that holds a luma sample.
struct LoopFilterUnit {
    const TComDataCU* ctu = nullptr;
    uint32_t unit = 0;
    explicit operator bool() const { return ctu != nullptr; }
};

// Empty outside the picture or in a CTU that was never decoded.
LoopFilterUnit locateLumaSample(const TComPic& pic, int x, int y);

// Both CTUs belong to the same slice (dependent segments included).
bool sameSlice(const TComDataCU& a, const TComDataCU& b);
bool sameTile(const TComPic& pic, const TComDataCU& a, const TComDataCU& b);

// Whether a filter may read or modify samples of 'other' while working on
// 'current' (both decoded CTUs of pic): across a slice boundary only when
// slice_loop_filter_across_slices_enabled_flag of the slice decisive for the
// pair allows it, across a tile boundary only when acrossTiles is set.
// laterSliceDecides: the slice later in decoding order decides (SAO);
// otherwise the slice of 'current' does (deblocking of its left and top edges).
bool mayFilterAcross(const TComPic& pic, const TComDataCU& current, const TComDataCU& other, bool acrossTiles,
    bool laterSliceDecides);
