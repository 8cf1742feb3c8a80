/*
 * Motion compensation helpers. clipMotionVector keeps a vector's displaced block within the
 * reference picture's margins. predictInterBlock splits the vector into an integer displacement,
 * which moves the read position, and a fractional phase, which selects the luma or chroma subpel
 * filter.
 */
#include "common/TComPredictionInter.h"

#include "common/TComSubpelFilter.h"

namespace {
inline int clip3(int lo, int hi, int v) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

void clipMotionVector(
    int& mvX, int& mvY, int cuX, int cuY, int ctuWidth, int ctuHeight, int picWidth, int picHeight)
{
    const int border = 8;
    // Bounds are in quarter samples. With ctuWidth 64, cuX 128 and picWidth 1920, mvX is clamped
    // to (−64−8−128+1)*4 = −796 .. (1920+8−128−1)*4 = 7196.
    mvX = clip3((-ctuWidth - border - cuX + 1) * 4, (picWidth + border - cuX - 1) * 4, mvX);
    mvY = clip3((-ctuHeight - border - cuY + 1) * 4, (picHeight + border - cuY - 1) * 4, mvY);
}

void predictInterBlock(TComSubpelFilter& filter, const Pel* refOrigin, int refStride, int x, int y, int width,
    int height, int mvX, int mvY, bool isLuma, int log2SubX, int log2SubY, int bitDepth, Pel* dst,
    int dstStride, bool intermediate)
{
    int intX, fracX, intY, fracY;
    if (isLuma) {
        TComSubpelFilter::lumaVectorPart(mvX, intX, fracX);
        TComSubpelFilter::lumaVectorPart(mvY, intY, fracY);
    } else {
        TComSubpelFilter::chromaVectorPart(mvX, log2SubX, intX, fracX);
        TComSubpelFilter::chromaVectorPart(mvY, log2SubY, intY, fracY);
    }
    // The row offset is multiplied as long, so large planes do not overflow int.
    const Pel* ref = refOrigin + static_cast<long>(y + intY) * refStride + (x + intX);
    if (isLuma)
        filter.predictLuma(
            ref, refStride, dst, dstStride, width, height, fracX, fracY, bitDepth, intermediate);
    else
        filter.predictChroma(
            ref, refStride, dst, dstStride, width, height, fracX, fracY, bitDepth, intermediate);
}
