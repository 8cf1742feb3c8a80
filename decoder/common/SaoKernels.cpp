#include "common/SaoKernels.h"

namespace {
// Neighbour offsets of the edge classes: first and second neighbour.
const int kHorizontal[kSaoEdgeClasses][2] = { { -1, 1 }, { 0, 0 }, { -1, 1 }, { 1, -1 } };
const int kVertical[kSaoEdgeClasses][2] = { { 0, 0 }, { -1, 1 }, { -1, 1 }, { -1, 1 } };

inline int clipSample(int v, int maxValue) { return v < 0 ? 0 : (v > maxValue ? maxValue : v); }

inline int sign(int v) { return (v > 0) - (v < 0); }

// Raw index 2 + sign + sign (0..4) -> edge category.
const int kCategory[5] = { 1, 2, 0, 3, 4 };

inline bool kept(const uint8_t* keepMask, int maskStride, int x, int y)
{
    return keepMask && keepMask[y * maskStride + x];
}
} // namespace

void saoOffsetVal(const int offsets[4], int log2OffsetScale, int offsetVal[5])
{
    offsetVal[0] = 0;
    for (int k = 0; k < 4; k++)
        offsetVal[k + 1] = offsets[k] * (1 << log2OffsetScale);
}

void saoBandTable(int bandPosition, const int offsetVal[5], int bandOffset[kSaoBands])
{
    for (int b = 0; b < kSaoBands; b++)
        bandOffset[b] = 0;
    for (int k = 0; k < 4; k++)
        bandOffset[(bandPosition + k) & (kSaoBands - 1)] = offsetVal[k + 1];
}

void saoBandOffset(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    const int bandOffset[kSaoBands], int bitDepth, const uint8_t* keepMask, int maskStride)
{
    const int maxValue = (1 << bitDepth) - 1;
    const int bandShift = bitDepth - 5;
    for (int y = 0; y < height; y++) {
        const Pel* s = src + y * srcStride;
        Pel* d = dst + y * dstStride;
        for (int x = 0; x < width; x++) {
            // Sample values are within the bit depth, so the band index is 0..31.
            const int band = (s[x] >> bandShift) & (kSaoBands - 1);
            d[x] = kept(keepMask, maskStride, x, y)
                ? s[x]
                : static_cast<Pel>(clipSample(s[x] + bandOffset[band], maxValue));
        }
    }
}

void saoEdgeOffset(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    int edgeClass, const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours,
    const uint8_t* keepMask, int maskStride)
{
    if (edgeClass < 0 || edgeClass >= kSaoEdgeClasses) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                dst[y * dstStride + x] = src[y * srcStride + x];
        return;
    }
    const int maxValue = (1 << bitDepth) - 1;
    // Availability of the 3 x 3 regions around the block: [row][column], 0 before, 1 inside,
    // 2 after.
    const bool region[3][3] = {
        { neighbours.aboveLeft, neighbours.above, neighbours.aboveRight },
        { neighbours.left, true, neighbours.right },
        { neighbours.belowLeft, neighbours.below, neighbours.belowRight },
    };
    auto regionIndex = [](int v, int size) { return v < 0 ? 0 : (v >= size ? 2 : 1); };

    const int dx0 = kHorizontal[edgeClass][0], dx1 = kHorizontal[edgeClass][1];
    const int dy0 = kVertical[edgeClass][0], dy1 = kVertical[edgeClass][1];
    const int offset0 = dy0 * srcStride + dx0;
    const int offset1 = dy1 * srcStride + dx1;
    for (int y = 0; y < height; y++) {
        const Pel* s = src + y * srcStride;
        Pel* d = dst + y * dstStride;
        const int ry0 = regionIndex(y + dy0, height), ry1 = regionIndex(y + dy1, height);
        for (int x = 0; x < width; x++) {
            const bool available
                = region[ry0][regionIndex(x + dx0, width)] && region[ry1][regionIndex(x + dx1, width)];
            if (!available || kept(keepMask, maskStride, x, y)) {
                d[x] = s[x];
                continue;
            }
            const int category = kCategory[2 + sign(s[x] - s[x + offset0]) + sign(s[x] - s[x + offset1])];
            d[x] = static_cast<Pel>(clipSample(s[x] + offsetVal[category], maxValue));
        }
    }
}

bool saoFilterBlock(const SaoBlockParams& params, const Pel* src, int srcStride, Pel* dst, int dstStride,
    int width, int height, int bitDepth, const SaoNeighbours& neighbours, const uint8_t* keepMask,
    int maskStride)
{
    if (params.typeIdx == kSaoTypeBand) {
        int bandOffset[kSaoBands];
        saoBandTable(params.bandPosition, params.offsetVal, bandOffset);
        saoBandOffset(
            src, srcStride, dst, dstStride, width, height, bandOffset, bitDepth, keepMask, maskStride);
        return true;
    }
    if (params.typeIdx >= 0 && params.typeIdx < kSaoEdgeClasses) {
        saoEdgeOffset(src, srcStride, dst, dstStride, width, height, params.typeIdx, params.offsetVal,
            bitDepth, neighbours, keepMask, maskStride);
        return true;
    }
    return false;
}
