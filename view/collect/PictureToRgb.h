#pragma once
// Limited-range BT.601 conversion of a reconstruction to 8-bit RGB, integer
// arithmetic. Samples of every plane are shifted right by bitDepth - 8 first.
// 4:2:0, 4:2:2 and 4:4:4 take the chroma sample covering each luma sample;
// 4:0:0 converts as grey (chroma difference 0).

#include <cstdint>

class TComPicYuv;

struct Rgb8 {
    uint8_t r, g, b;
};

Rgb8 convertSampleToRgb(int y, int cb, int cr, int shift);

// Plain: loops the compiler vectorises; Avx2: a hand-written row kernel.
enum class RgbKernel { Plain, Avx2 };
// Avx2 where the processor has it and ZENTRAVE_CPU allows it.
RgbKernel bestRgbKernel();

// Writes width x height pixels as 0xffRRGGBB rows of lineWords words each.
// Bit depths outside 8..16 are clamped to that range. Bands of rows are
// converted on up to threads threads (0: one per processor, at most 8).
// A kernel the processor lacks falls back to Plain.
void convertPictureToRgb(const TComPicYuv& yuv, int bitDepth, uint32_t* out, int lineWords, int threads = 0,
    RgbKernel kernel = bestRgbKernel());
