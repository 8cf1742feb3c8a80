/*
 * Fills and smooths the reference grids of the block being intra predicted. fill must run before
 * filter for the same component, because filter reads the unfiltered grid and the width and height
 * that fill stored.
 */
#include "common/TComRefSamples.h"
#include "dsp/DspContext.h"

#include <algorithm>

void TComRefSamples::create(int maxSize)
{
    // Sizes are clamped to 4..MAX_INTRA_SIZE. Each grid holds (2*max+1)^2 samples, e.g. 65*65 =
    // 4225 for a maximum of 32.
    m_maxSize = std::clamp(maxSize, 4, MAX_INTRA_SIZE);
    const size_t side = size_t(2 * m_maxSize + 1);
    for (auto& component : m_grid)
        for (auto& grid : component)
            grid.assign(side * side, Pel(0));
}

void TComRefSamples::fill(int compIdx, const Pel* recon, ptrdiff_t reconStride, int width, int height,
                          const RefSampleAvailability& availability, int bitDepth)
{
    // Before create, or for a bad component, nothing is written.
    if (m_maxSize == 0 || compIdx < 0 || compIdx > 2)
        return;
    // Clamping keeps stride 2W+1 and the block within the grid that create sized.
    m_width = std::clamp(width, 1, m_maxSize);
    m_height = std::clamp(height, 1, m_maxSize);
    fillReferenceGrid(m_grid[compIdx][0].data(), stride(), recon, reconStride, m_width, m_height,
                      availability, bitDepth);
}

bool TComRefSamples::filter(int compIdx, bool allowStrong, int bitDepthLuma)
{
    if (m_maxSize == 0 || compIdx < 0 || compIdx > 2)
        return false;
    const Pel* src = m_grid[compIdx][0].data();
    Pel* dst = m_grid[compIdx][1].data();
    const bool strong = allowStrong && m_width == 32 && m_height == 32
                        && isReferenceFlat(src, stride(), 32, bitDepthLuma);
    if (strong)
        strongSmoothReferenceGrid(src, dst, stride(), 32);
    else
        dspDefault().ipred.filterReference(src, dst, stride(), m_width, m_height);
    return strong;
}
