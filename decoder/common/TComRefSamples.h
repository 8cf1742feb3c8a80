#pragma once
// Reference samples of the block being intra predicted: per component an
// unfiltered and a filtered grid, laid out as described in IntraPrediction.h
// with row stride 2W + 1.

#include "common/IntraPrediction.h"
#include "common/TypeDef.h"

#include <cstddef>
#include <vector>

class TComRefSamples {
public:
    // Sizes the grids once for blocks up to maxSize x maxSize.
    void create(int maxSize);
    int maxSize() const { return m_maxSize; }

    // Gathers and substitutes the unfiltered references of a W x H block
    // whose top-left sample is at recon.
    void fill(int compIdx, const Pel* recon, ptrdiff_t reconStride, int width, int height,
              const RefSampleAvailability& availability, int bitDepth);
    // Builds the filtered grid from the unfiltered one: the bilinear filter
    // when allowStrong is set, the block is 32 x 32 and both edges are flat
    // (returns true then), the [1 2 1] filter otherwise.
    bool filter(int compIdx, bool allowStrong, int bitDepthLuma);

    ptrdiff_t stride() const { return 2 * m_width + 1; }
    const Pel* unfiltered(int compIdx) const { return m_grid[compIdx][0].data(); }
    const Pel* filtered(int compIdx) const { return m_grid[compIdx][1].data(); }
    // Position right of and below the corner, as the predictors expect it.
    const Pel* predictorOrigin(int compIdx, bool useFiltered) const
    {
        return m_grid[compIdx][useFiltered ? 1 : 0].data() + stride() + 1;
    }

private:
    int m_maxSize = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<Pel> m_grid[3][2];
};
