#pragma once
// Row kernels of the RGB conversion: the same integer arithmetic as
// convertSampleToRgb, many pixels per step. Each converts the leading part
// of a row it can take in whole steps and returns how many pixels it wrote;
// the caller converts the rest. cb and cr are null for grey pictures; with
// sx 1 each chroma sample covers two luma samples.

#include <cstdint>

#include "common/TypeDef.h"

struct RgbRow {
    const Pel* luma;
    const Pel* cb;
    const Pel* cr;
    int width;
    int sx;
    int shift;
    uint32_t* out;
};

// 16 pixels per step; x86 processors with AVX2 only.
int convertRgbRowAvx2(const RgbRow& row);
