#pragma once
// Test-side integer transform bases derived from their definitions, not
// copied from the production tables:
//  - DCT: entry (k, n) of the 32-point basis is 64 for k = 0, else
//    c(m) * sign, where (2n + 1) k = m (mod 128) folded onto 0..32 by the
//    symmetries of cos(m pi / 64); c(1..31) are the integer magnitudes the
//    standard fixed near 64 sqrt(2) cos(m pi / 64) (its first column);
//  - DST: round(128 * 2 / 3 * sin(pi (2k + 1)(n + 1) / 9)).
// The transform tests check these magnitudes against the cosine they
// approximate.

#include <cmath>

namespace refmat {

// c(m) for m = 0..32 (c(0) unused; c(32) = cos(pi / 2) = 0).
inline constexpr int kCosMagnitude[33] = { 0, 90, 90, 90, 89, 88, 87, 85, 83, 82, 80, 78, 75, 73, 70, 67, 64,
    61, 57, 54, 50, 46, 43, 38, 36, 31, 25, 22, 18, 13, 9, 4, 0 };

// Entry (k, n) of the 32-point DCT basis (row k = basis function k).
inline int dct32(int k, int n)
{
    if (k == 0)
        return 64;
    int m = ((2 * n + 1) * k) % 128;
    if (m > 64) // cos(2 pi - a) = cos(a)
        m = 128 - m;
    int sign = 1;
    if (m > 32) { // cos(pi - a) = -cos(a)
        m = 64 - m;
        sign = -1;
    }
    return sign * kCosMagnitude[m];
}

// Entry (k, n) of the N-point DCT: row k * 32 / N of the 32-point basis.
inline int dct(int size, int k, int n) { return dct32(k * (32 / size), n); }

inline int dst4(int k, int n)
{
    const double pi = std::acos(-1.0);
    return int(std::lround(128.0 * 2.0 / 3.0 * std::sin(pi * (2 * k + 1) * (n + 1) / 9.0)));
}

} // namespace refmat
