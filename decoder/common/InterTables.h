#pragma once
#include <cstdint>

// Interpolation filter taps of motion compensation.
// Luma: phase p = quarter-sample fraction 0..3, taps apply to x - 3 .. x + 4.
extern const int8_t g_lumaFilter[4][8];
// Chroma: phase p = eighth-sample fraction 0..7, taps apply to x - 1 .. x + 2.
extern const int8_t g_chromaFilter[8][4];
