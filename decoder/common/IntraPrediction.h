#pragma once
// Intra sample prediction kernels on a reference grid.
//
// Grid layout for a W x H block: row stride 2W + 1 (or wider); grid[0] is the
// corner p[-1][-1], grid[1 + x] the sample above p[x][-1] (x < 2W) and
// grid[(1 + y) * stride] the sample to the left p[-1][y] (y < 2H). The
// predictors take ref = grid + stride + 1, so that p[x][-1] = ref[x - stride],
// p[-1][y] = ref[y * stride - 1] and the corner is ref[-stride - 1].

#include "common/TypeDef.h"

#include <cstddef>

constexpr int MAX_INTRA_SIZE = 64;

// Which neighbouring samples exist, in units of unitSize samples.
struct RefSampleAvailability {
    int unitSize = 1;
    const bool* left = nullptr;   // ceil(2H / unitSize) units, top to bottom
    bool corner = false;
    const bool* above = nullptr;  // ceil(2W / unitSize) units, left to right
};

// Copies the available neighbours of the block at recon into the grid and
// substitutes the missing ones (all 1 << (bitDepth - 1) when none exists).
// Reads only samples whose unit is marked available.
void fillReferenceGrid(Pel* grid, ptrdiff_t gridStride, const Pel* recon, ptrdiff_t reconStride,
                       int width, int height, const RefSampleAvailability& availability, int bitDepth);

// [1 2 1] smoothing along the reference line; the two end samples are kept.
void filterReferenceGrid(const Pel* src, Pel* dst, ptrdiff_t gridStride, int width, int height);

// Both edges of a size x size block lie within 1 << (bitDepthLuma - 5) of a straight line.
bool isReferenceFlat(const Pel* grid, ptrdiff_t gridStride, int size, int bitDepthLuma);

// Bilinear interpolation between the corner and the two far ends.
void strongSmoothReferenceGrid(const Pel* src, Pel* dst, ptrdiff_t gridStride, int size);

void predictPlanar(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size);
// edgeFilter smooths the first row and column towards the references.
void predictDc(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size, bool edgeFilter);
// Modes 2..34; edgeFilter applies the gradient filter of modes 10 and 26.
void predictAngular(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size, int mode,
                    bool edgeFilter, int bitDepth);
