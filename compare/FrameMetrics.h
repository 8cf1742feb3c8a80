#pragma once
// Distortion of a decoded picture against its source: PSNR of each plane
// (peak 2^bitDepth - 1; infinite when the planes are equal) and SSIM of luma
// over 8x8 windows placed every 4 samples (constants (0.01 peak)^2 and
// (0.03 peak)^2, plain mean over the windows; 1 when equal).

#include <cstdint>
#include <string>
#include <vector>

#include "compare/YuvFrame.h"

struct PictureMetrics {
    int planes = 0;
    double mse[3] = {};
    double psnr[3] = {};
    double ssim = 0;
};

double planeMse(const YuvFrame& a, const YuvFrame& b, int c);
// Infinity for a zero error.
double psnrFromMse(double mse, int bitDepth);
double lumaSsim(const YuvFrame& a, const YuvFrame& b);
// Both frames must have the same geometry and bit depth.
PictureMetrics measurePicture(const YuvFrame& decoded, const YuvFrame& source);

// "inf" for an infinite PSNR, else fixed with the given decimals.
std::string formatPsnr(double psnr, int decimals = 4);

// |a - b| of plane c, row by row.
std::vector<uint16_t> absoluteDifference(const YuvFrame& a, const YuvFrame& b, int c);
