/*
 * Computes expected intra predictions straight from the equations, so the optimized kernels can be
 * compared against them. Refs holds one block's neighbours as plain int vectors, and p(x, y)
 * addresses them with the equations' coordinates. randomRefs fills a set, and toGrid and fromGrid
 * convert between it and the Pel grid of stride 2n + 1 that the kernels take: the corner sits at
 * index 0, the above row runs along row 0 and the left column runs down column 0. predict sends
 * mode 0 to planar, mode 1 to dc and every other mode to angular, each returning the block
 * row-major as pred[y * n + x]. smooth121 and smoothBilinear produce the expected filtered
 * reference sets.
 */
#pragma once
// Test-side intra prediction written straight from the equations, on a
// reference set p[x][-1], p[-1][y], p[-1][-1] held as plain arrays.

#include "common/TypeDef.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace intraref {

// Neighbours of an n x n block; above and left must each hold 2n values for the equations to read
// every index they use.
struct Refs {
    int n = 4;
    int corner = 0;
    std::vector<int> above; // p[x][-1], x = 0 .. 2n - 1
    std::vector<int> left;  // p[-1][y], y = 0 .. 2n - 1

    // (-1, -1) is the corner, y == -1 selects above[x], and any other y selects left[y] with x
    // ignored; vector::at throws std::out_of_range for an index outside the stored 2n.
    int p(int x, int y) const
    {
        if (x == -1 && y == -1)
            return corner;
        return y == -1 ? above.at(x) : left.at(y);
    }
};

// Every sample is drawn uniformly from 0 .. 2^bitDepth - 1 (0 .. 1023 at 10 bits); the draw order
// (corner, then above and left interleaved) fixes what a seeded generator produces.
inline Refs randomRefs(int n, int bitDepth, std::mt19937& rng)
{
    std::uniform_int_distribution<int> dist(0, (1 << bitDepth) - 1);
    Refs r;
    r.n = n;
    r.corner = dist(rng);
    r.above.resize(2 * n);
    r.left.resize(2 * n);
    for (int i = 0; i < 2 * n; ++i) {
        r.above[i] = dist(rng);
        r.left[i] = dist(rng);
    }
    return r;
}

// Grid with row stride 2n + 1 as the kernels read it.
inline std::vector<Pel> toGrid(const Refs& r)
{
    const int stride = 2 * r.n + 1;
    // Only row 0 and column 0 receive references; every other cell keeps -1.
    std::vector<Pel> grid(stride * stride, Pel(-1));
    grid[0] = Pel(r.corner);
    // For n = 4 (stride 9), above[i] lands at index 1 + i and left[i] at (1 + i) * 9, so left[0]
    // is at index 9.
    for (int i = 0; i < 2 * r.n; ++i) {
        grid[1 + i] = Pel(r.above[i]);
        grid[(1 + i) * stride] = Pel(r.left[i]);
    }
    return grid;
}

// Reads back only row 0 and column 0 of a stride 2n + 1 grid, so values written anywhere else are
// ignored.
inline Refs fromGrid(const std::vector<Pel>& grid, int n)
{
    const int stride = 2 * n + 1;
    Refs r;
    r.n = n;
    r.corner = grid[0];
    for (int i = 0; i < 2 * n; ++i) {
        r.above.push_back(grid[1 + i]);
        r.left.push_back(grid[(1 + i) * stride]);
    }
    return r;
}

// Floor of log2 for v >= 1: for v = 32 the loop stops at l = 5, and any v <= 1 gives 0.
inline int log2i(int v)
{
    int l = 0;
    while ((1 << (l + 1)) <= v)
        ++l;
    return l;
}

// pred[y * n + x]
inline std::vector<int> planar(const Refs& r)
{
    const int n = r.n;
    std::vector<int> pred(n * n);
    // The four weights sum to 2n, so adding n and shifting by log2(n) + 1 divides by 2n with
    // rounding; for n = 4 at x = y = 0 the weights are 3, 1, 3, 1 and the shift is 3.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            pred[y * n + x] = ((n - 1 - x) * r.p(-1, y) + (x + 1) * r.p(n, -1) + (n - 1 - y) * r.p(x, -1)
                               + (y + 1) * r.p(-1, n) + n) >> (log2i(n) + 1);
    return pred;
}

inline std::vector<int> dc(const Refs& r, bool edgeFilter)
{
    const int n = r.n;
    // sum starts at n as the rounding term, so for n = 4 dcVal is (sum of the 8 neighbours + 4) >>
    // 3.
    int sum = n;
    for (int i = 0; i < n; ++i)
        sum += r.p(i, -1) + r.p(-1, i);
    const int dcVal = sum >> (log2i(n) + 1);
    std::vector<int> pred(n * n, dcVal);
    // Only the first row and first column change: the top-left sample mixes both neighbours with 2
    // dcVal, and each other edge sample mixes its one neighbour with 3 dcVal, each divided by 4
    // with rounding.
    if (edgeFilter) {
        pred[0] = (r.p(-1, 0) + 2 * dcVal + r.p(0, -1) + 2) >> 2;
        for (int x = 1; x < n; ++x)
            pred[x] = (r.p(x, -1) + 3 * dcVal + 2) >> 2;
        for (int y = 1; y < n; ++y)
            pred[y * n] = (r.p(-1, y) + 3 * dcVal + 2) >> 2;
    }
    return pred;
}

inline std::vector<int> angular(const Refs& r, int mode, bool edgeFilter, int bitDepth)
{
    static const int kAngle[35] = { 0, 0, 32, 26, 21, 17, 13, 9, 5, 2, 0, -2, -5, -9, -13, -17, -21, -26,
                                    -32, -26, -21, -17, -13, -9, -5, -2, 0, 2, 5, 9, 13, 17, 21, 26, 32 };
    static const int kInvAngle[15] = { -4096, -1638, -910, -630, -482, -390, -315, -256,
                                       -315, -390, -482, -630, -910, -1638, -4096 }; // modes 11..25
    const int n = r.n;
    const int angle = kAngle[mode];
    // Modes 11..25 are exactly those with negative angles, so invAngle is only used there; other
    // modes take the non-negative branch and never read it.
    const int invAngle = mode >= 11 && mode <= 25 ? kInvAngle[mode - 11] : 0;
    // ref(x) maps indices -n .. 2n onto the vector; an entry never filled yields -100000, far
    // outside any sample range.
    std::vector<int> refStore(3 * n + 1, -100000);
    auto ref = [&](int x) -> int& { return refStore.at(x + n); };
    std::vector<int> pred(n * n);
    const int maxVal = (1 << bitDepth) - 1;

    // Modes 18 and up project from the above row, one row at a time; the else branch runs the same
    // steps on the left column with x and y swapped.
    if (mode >= 18) {
        for (int x = 0; x <= n; ++x)
            ref(x) = r.p(-1 + x, -1);
        if (angle < 0) {
            // The main array is extended leftwards only when the projection reaches beyond
            // ref[-1]. For n = 8 in mode 18, (8 * -32) >> 5 = -8, so ref[-8 .. -1] come from
            // p[-1][-1 + ((x * -256 + 128) >> 8)]: x = -1 gives p[-1][0] and x = -8 gives
            // p[-1][7].
            if (((n * angle) >> 5) < -1)
                for (int x = (n * angle) >> 5; x <= -1; ++x)
                    ref(x) = r.p(-1, -1 + ((x * invAngle + 128) >> 8));
        } else {
            for (int x = n + 1; x <= 2 * n; ++x)
                ref(x) = r.p(-1 + x, -1);
        }
        for (int y = 0; y < n; ++y) {
            // iIdx is the whole-sample offset and iFact the fraction in 1/32 steps: with angle 26
            // and y = 1, 52 gives iIdx 1 and iFact 20, so the sample is (12 * ref(x + 2) + 20 *
            // ref(x + 3) + 16) >> 5. For negative products the shift floors and & 31 still yields
            // 0..31.
            const int iIdx = ((y + 1) * angle) >> 5;
            const int iFact = ((y + 1) * angle) & 31;
            for (int x = 0; x < n; ++x)
                pred[y * n + x] = iFact ? ((32 - iFact) * ref(x + iIdx + 1) + iFact * ref(x + iIdx + 2) + 16) >> 5
                                        : ref(x + iIdx + 1);
        }
        // Adds half the left column's change from the corner to column 0; the sum can leave the
        // sample range, hence the clamp to 0 .. maxVal.
        if (mode == 26 && edgeFilter)
            for (int y = 0; y < n; ++y)
                pred[y * n] = std::clamp(r.p(0, -1) + ((r.p(-1, y) - r.p(-1, -1)) >> 1), 0, maxVal);
    } else {
        for (int x = 0; x <= n; ++x)
            ref(x) = r.p(-1, -1 + x);
        if (angle < 0) {
            if (((n * angle) >> 5) < -1)
                for (int x = (n * angle) >> 5; x <= -1; ++x)
                    ref(x) = r.p(-1 + ((x * invAngle + 128) >> 8), -1);
        } else {
            for (int x = n + 1; x <= 2 * n; ++x)
                ref(x) = r.p(-1, -1 + x);
        }
        for (int x = 0; x < n; ++x) {
            const int iIdx = ((x + 1) * angle) >> 5;
            const int iFact = ((x + 1) * angle) & 31;
            for (int y = 0; y < n; ++y)
                pred[y * n + x] = iFact ? ((32 - iFact) * ref(y + iIdx + 1) + iFact * ref(y + iIdx + 2) + 16) >> 5
                                        : ref(y + iIdx + 1);
        }
        if (mode == 10 && edgeFilter)
            for (int x = 0; x < n; ++x)
                pred[x] = std::clamp(r.p(-1, 0) + ((r.p(x, -1) - r.p(-1, -1)) >> 1), 0, maxVal);
    }
    return pred;
}

inline std::vector<int> predict(const Refs& r, int mode, bool edgeFilter, int bitDepth)
{
    if (mode == 0)
        return planar(r);
    if (mode == 1)
        return dc(r, edgeFilter);
    return angular(r, mode, edgeFilter, bitDepth);
}

// [1 2 1] smoothing of the reference set.
inline Refs smooth121(const Refs& r)
{
    const int n2 = 2 * r.n;
    Refs f = r;
    // The corner's two neighbours in the filter are p[-1][0] and p[0][-1].
    f.corner = (r.p(-1, 0) + 2 * r.p(-1, -1) + r.p(0, -1) + 2) >> 2;
    // Index 0 of each edge uses the corner as its outer neighbour through p(-1, -1); index 2n - 1
    // has no outer neighbour and keeps r's value.
    for (int y = 0; y < n2 - 1; ++y)
        f.left[y] = (r.p(-1, y + 1) + 2 * r.p(-1, y) + r.p(-1, y - 1) + 2) >> 2;
    for (int x = 0; x < n2 - 1; ++x)
        f.above[x] = (r.p(x + 1, -1) + 2 * r.p(x, -1) + r.p(x - 1, -1) + 2) >> 2;
    return f;
}

// Bilinear smoothing of a 32x32 block's references.
inline Refs smoothBilinear(const Refs& r)
{
    // Assumes n = 32, so both vectors hold 64 samples. Each edge becomes a straight line from the
    // corner to its far sample over 64 steps, while the corner and p[-1][63], p[63][-1] keep their
    // values; at y = 31 the result is (32 * corner + 32 * p[-1][63] + 32) >> 6, their rounded
    // mean.
    Refs f = r;
    for (int y = 0; y <= 62; ++y)
        f.left[y] = ((63 - y) * r.p(-1, -1) + (y + 1) * r.p(-1, 63) + 32) >> 6;
    for (int x = 0; x <= 62; ++x)
        f.above[x] = ((63 - x) * r.p(-1, -1) + (x + 1) * r.p(63, -1) + 32) >> 6;
    return f;
}

} // namespace intraref
