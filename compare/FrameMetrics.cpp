/*
 * Measures how far a decoded picture is from its source, plane by plane. planeMse sums squared
 * sample differences and psnrFromMse turns the mean into decibels for the picture's bit depth.
 * lumaSsim averages SSIM over overlapping luma windows, and measurePicture gathers all of these
 * into one PictureMetrics. formatPsnr and absoluteDifference serve output: text for a PSNR, and a
 * per-sample difference plane.
 */
#include "compare/FrameMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

double planeMse(const YuvFrame& a, const YuvFrame& b, int c)
{
    const std::vector<uint16_t>& pa = a.planes[c];
    const std::vector<uint16_t>& pb = b.planes[c];
    // Returns 0 for an empty plane or for planes of different sizes, which psnrFromMse then
    // reports as infinite PSNR.
    if (pa.empty() || pa.size() != pb.size())
        return 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < pa.size(); i++) {
        const int64_t d = int64_t(pa[i]) - int64_t(pb[i]);
        sum += uint64_t(d * d);
    }
    return double(sum) / double(pa.size());
}

double psnrFromMse(double mse, int bitDepth)
{
    if (mse <= 0)
        return std::numeric_limits<double>::infinity();
    // For example, at 8 bits the peak is 255, so an MSE of 1 gives 10·log10(65025) ≈ 48.13 dB.
    const double peak = double((1 << bitDepth) - 1);
    return 10.0 * std::log10(peak * peak / mse);
}

double lumaSsim(const YuvFrame& a, const YuvFrame& b)
{
    const int w = a.width, h = a.height;
    if (w <= 0 || h <= 0)
        return 1;
    const double peak = double((1 << a.bitDepth) - 1);
    // These are the standard SSIM constants K1 = 0.01 and K2 = 0.03, scaled by the peak sample
    // value.
    const double c1 = (0.01 * peak) * (0.01 * peak);
    const double c2 = (0.03 * peak) * (0.03 * peak);
    const int win = std::min(8, std::min(w, h));
    double total = 0;
    int windows = 0;
    // Windows of up to 8×8 step by 4, so they overlap. A 16×16 luma plane gives y0 and x0 in {0,
    // 4, 8}, which is 9 windows.
    for (int y0 = 0; y0 + win <= h; y0 += 4) {
        for (int x0 = 0; x0 + win <= w; x0 += 4) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = y0; y < y0 + win; y++) {
                for (int x = x0; x < x0 + win; x++) {
                    const double va = a.at(0, x, y), vb = b.at(0, x, y);
                    sa += va, sb += vb;
                    saa += va * va, sbb += vb * vb, sab += va * vb;
                }
            }
            const double n = double(win * win);
            const double ma = sa / n, mb = sb / n;
            // Variances and covariance divide by n, not n − 1.
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            windows++;
        }
    }
    return windows ? total / windows : 1;
}

PictureMetrics measurePicture(const YuvFrame& decoded, const YuvFrame& source)
{
    PictureMetrics m;
    m.planes = decoded.planeCount();
    for (int c = 0; c < m.planes; c++) {
        m.mse[c] = planeMse(decoded, source, c);
        m.psnr[c] = psnrFromMse(m.mse[c], decoded.bitDepth);
    }
    m.ssim = lumaSsim(decoded, source);
    return m;
}

std::string formatPsnr(double psnr, int decimals)
{
    if (std::isinf(psnr))
        return "inf";
    char text[32];
    // For example, 48.1308 with 2 decimals gives "48.13".
    std::snprintf(text, sizeof text, "%.*f", decimals, psnr);
    return text;
}

std::vector<uint16_t> absoluteDifference(const YuvFrame& a, const YuvFrame& b, int c)
{
    std::vector<uint16_t> out(a.planes[c].size());
    // When the planes differ in size, the result is a zero plane of a's size.
    if (a.planes[c].size() != b.planes[c].size())
        return out;
    for (size_t i = 0; i < out.size(); i++)
        out[i] = uint16_t(std::abs(int(a.planes[c][i]) - int(b.planes[c][i])));
    return out;
}
