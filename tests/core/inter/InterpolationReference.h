// Test-side transcription of the fractional sample interpolation equations:
// 14-bit prediction samples with shift1 = min(4, B - 8), shift2 = 6, shift3 = max(2, 14 - B).
#pragma once

#include <algorithm>

namespace interp_reference {
inline const int kLumaTaps[4][8] = { { 0, 0, 0, 64, 0, 0, 0, 0 }, { -1, 4, -10, 58, 17, -5, 1, 0 },
    { -1, 4, -11, 40, 40, -11, 4, -1 }, { 0, 1, -5, 17, 58, -10, 4, -1 } };
inline const int kChromaTaps[8][4] = { { 0, 64, 0, 0 }, { -2, 58, 10, -2 }, { -4, 54, 16, -2 },
    { -6, 46, 28, -4 }, { -4, 36, 36, -4 }, { -4, 28, 46, -6 }, { -2, 16, 54, -4 }, { -2, 10, 58, -2 } };

// 14-bit prediction sample at (x, y) for phases (fx, fy) of a filter with taps[phase][i]
// applied at positions i - (N / 2 - 1).
template <int N, class Plane>
int predictionSample(const Plane& ref, int x, int y, int fx, int fy, const int (*taps)[N], int bitDepth)
{
    const int shift1 = std::min(4, bitDepth - 8);
    const int shift2 = 6;
    const int shift3 = std::max(2, 14 - bitDepth);
    const int back = N / 2 - 1;
    if (fx == 0 && fy == 0)
        return ref.at(x, y) << shift3;
    if (fy == 0) {
        int sum = 0;
        for (int i = 0; i < N; i++)
            sum += taps[fx][i] * ref.at(x + i - back, y);
        return sum >> shift1;
    }
    if (fx == 0) {
        int sum = 0;
        for (int i = 0; i < N; i++)
            sum += taps[fy][i] * ref.at(x, y + i - back);
        return sum >> shift1;
    }
    int sum = 0;
    for (int i = 0; i < N; i++) {
        int row = 0;
        for (int j = 0; j < N; j++)
            row += taps[fx][j] * ref.at(x + j - back, y + i - back);
        sum += taps[fy][i] * (row >> shift1);
    }
    return sum >> shift2;
}

// Final sample of a single prediction: the default weighted rounding of the 14-bit value.
inline int finalSample(int prediction, int bitDepth)
{
    const int shift = 14 - bitDepth;
    const int v = (prediction + (1 << (shift - 1))) >> shift;
    return std::clamp(v, 0, (1 << bitDepth) - 1);
}
} // namespace interp_reference
