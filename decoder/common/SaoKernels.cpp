/*
 * Applies sample adaptive offset to one block, writing the corrected or copied samples from src to
 * dst. saoFilterBlock chooses by type. Band offset builds a 32-entry table with saoBandTable and
 * applies it through saoBandOffset. Edge offset goes through saoEdgeOffsetWithRuns, which filters
 * the four corners one at a time, checks neighbour availability along the outer rows and columns,
 * and passes the remaining runs to a run function. saoEdgeOffsetPlain is the sample-by-sample
 * kernel that the run path falls back to and must agree with; offsetVal arrays from saoOffsetVal
 * are indexed by edge category, and entry 0 is always zero.
 */
#include "common/SaoKernels.h"

#include <algorithm>

namespace {
// Neighbour offsets of the edge classes: first and second neighbour.
const int kHorizontal[kSaoEdgeClasses][2] = { { -1, 1 }, { 0, 0 }, { -1, 1 }, { 1, -1 } };
// Row i belongs to edge class i. Class 0 compares left and right, class 1 above and below, class 2
// above-left and below-right, class 3 above-right and below-left.
const int kVertical[kSaoEdgeClasses][2] = { { 0, 0 }, { -1, 1 }, { -1, 1 }, { -1, 1 } };

inline int clipSample(int v, int maxValue) { return v < 0 ? 0 : (v > maxValue ? maxValue : v); }

// Returns -1, 0 or 1; two of these plus 2 give the raw edge index 0..4.
inline int sign(int v) { return (v > 0) - (v < 0); }

// Raw index 2 + sign + sign (0..4) -> edge category.
const int kCategory[5] = { 1, 2, 0, 3, 4 };

// A null mask keeps no sample, so the filter applies everywhere.
inline bool kept(const uint8_t* keepMask, int maskStride, int x, int y)
{
    return keepMask && keepMask[y * maskStride + x];
}
} // namespace

// Entry 0 stays zero so that category 0 adds nothing. Example: offsets {3, 1, -1, -2} with
// log2OffsetScale 1 give {0, 6, 2, -2, -4}.
void saoOffsetVal(const int offsets[4], int log2OffsetScale, int offsetVal[5])
{
    offsetVal[0] = 0;
    for (int k = 0; k < 4; k++)
        offsetVal[k + 1] = offsets[k] * (1 << log2OffsetScale);
}

// Four consecutive bands get offsets and the rest get zero. The position wraps with & 31, so
// bandPosition 30 fills bands 30, 31, 0 and 1.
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
    // The top five bits of a sample pick its band. At bit depth 8 the shift is 3, so sample 200
    // falls in band 25.
    const int bandShift = bitDepth - 5;
    for (int y = 0; y < height; y++) {
        const Pel* s = src + y * srcStride;
        Pel* d = dst + y * dstStride;
        for (int x = 0; x < width; x++) {
            // Sample values are within the bit depth, so the band index is 0..31.
            const int band = (s[x] >> bandShift) & (kSaoBands - 1);
            // Every sample is written, whether kept or not, so dst always holds a complete block.
            d[x] = kept(keepMask, maskStride, x, y)
                ? s[x]
                : static_cast<Pel>(clipSample(s[x] + bandOffset[band], maxValue));
        }
    }
}

void saoEdgeOffsetPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    int edgeClass, const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours,
    const uint8_t* keepMask, int maskStride)
{
    // An unknown class still writes all of dst, as a plain copy.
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
    // Maps a neighbour coordinate to 0 before the block, 1 inside it, or 2 after it, to index
    // region. For x = -1 with class 0 this gives column 0, so the left flag decides.
    auto regionIndex = [](int v, int size) { return v < 0 ? 0 : (v >= size ? 2 : 1); };

    const int dx0 = kHorizontal[edgeClass][0], dx1 = kHorizontal[edgeClass][1];
    const int dy0 = kVertical[edgeClass][0], dy1 = kVertical[edgeClass][1];
    // Neighbours are taken as offsets from the current sample in src, so neighbours outside the
    // block are read from src's surrounding samples whenever their region is available.
    const int offset0 = dy0 * srcStride + dx0;
    const int offset1 = dy1 * srcStride + dx1;
    for (int y = 0; y < height; y++) {
        const Pel* s = src + y * srcStride;
        Pel* d = dst + y * dstStride;
        const int ry0 = regionIndex(y + dy0, height), ry1 = regionIndex(y + dy1, height);
        for (int x = 0; x < width; x++) {
            // Both neighbours must lie in available regions. For class 2 at (0, 0), the first
            // neighbour falls in region [0][0], so aboveLeft decides.
            const bool available
                = region[ry0][regionIndex(x + dx0, width)] && region[ry1][regionIndex(x + dx1, width)];
            if (!available || kept(keepMask, maskStride, x, y)) {
                d[x] = s[x];
                continue;
            }
            // Example: sample 10 with neighbours 12 and 12 gives raw 2 - 1 - 1 = 0, category 1.
            // Neighbours 10 and 12 give raw 1, category 2. Equal neighbours give raw 2, category
            // 0, and offsetVal[0] adds nothing.
            const int category = kCategory[2 + sign(s[x] - s[x + offset0]) + sign(s[x] - s[x + offset1])];
            d[x] = static_cast<Pel>(clipSample(s[x] + offsetVal[category], maxValue));
        }
    }
}

namespace {
// Offsets by raw index 2 + sign(s - a) + sign(s - b) of a sample s and its two neighbours
// (index 2, no edge, has none).
struct EdgeOffsets {
    // raw0, raw1, raw3 and raw4 receive offsetVal[1..4], matching the plain kernel's table: raw 0
    // is category 1, raw 1 is category 2, raw 3 is category 3 and raw 4 is category 4.
    int raw0, raw1, raw3, raw4;
};

// Masks instead of a table lookup, so that a run of samples becomes vector compares.
template <int Count>
inline void edgeRun(const Pel* s, int offset0, int offset1, Pel* d, const EdgeOffsets& offsets, int maxValue)
{
    const int raw0 = offsets.raw0, raw1 = offsets.raw1, raw3 = offsets.raw3, raw4 = offsets.raw4;
    // Local copies tell the compiler that the loads and the stores do not overlap.
    const Pel* a = s + offset0;
    const Pel* b = s + offset1;
    Pel cur[Count], first[Count], second[Count], out[Count];
    for (int i = 0; i < Count; i++) {
        cur[i] = s[i];
        first[i] = a[i];
        second[i] = b[i];
    }
    for (int i = 0; i < Count; i++) {
        const int raw = 2 + sign(cur[i] - first[i]) + sign(cur[i] - second[i]);
        // Exactly one comparison is true for raw 0, 1, 3 or 4. Raw 2 matches none and gives offset
        // 0.
        const int offset = (raw == 0) * raw0 + (raw == 1) * raw1 + (raw == 3) * raw3 + (raw == 4) * raw4;
        out[i] = static_cast<Pel>(clipSample(cur[i] + offset, maxValue));
    }
    for (int i = 0; i < Count; i++)
        d[i] = out[i];
}
} // namespace

void saoEdgeRunC(const Pel* s, ptrdiff_t offset0, ptrdiff_t offset1, Pel* d, int count,
    const int offsetVal[5], int maxValue)
{
    const EdgeOffsets offsets = { offsetVal[1], offsetVal[2], offsetVal[3], offsetVal[4] };
    int x = 0;
    // Full groups of 8 go through the unrolled form and the tail goes one sample at a time. For
    // example, count 13 gives one group and five single samples.
    for (; x + 8 <= count; x += 8)
        edgeRun<8>(s + x, int(offset0), int(offset1), d + x, offsets, maxValue);
    for (; x < count; x++)
        edgeRun<1>(s + x, int(offset0), int(offset1), d + x, offsets, maxValue);
}

void saoEdgeOffset(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    int edgeClass, const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours,
    const uint8_t* keepMask, int maskStride)
{
    saoEdgeOffsetWithRuns(saoEdgeRunC, src, srcStride, dst, dstStride, width, height, edgeClass, offsetVal,
        bitDepth, neighbours, keepMask, maskStride);
}

void saoEdgeOffsetWithRuns(SaoEdgeRunFn run, const Pel* src, int srcStride, Pel* dst, int dstStride,
    int width, int height, int edgeClass, const int offsetVal[5], int bitDepth,
    const SaoNeighbours& neighbours, const uint8_t* keepMask, int maskStride)
{
    // A keep mask, an unknown class, or a block under 3 samples in either direction sends the
    // whole block to the plain kernel.
    if (keepMask || edgeClass < 0 || edgeClass >= kSaoEdgeClasses || width < 3 || height < 3) {
        saoEdgeOffsetPlain(src, srcStride, dst, dstStride, width, height, edgeClass, offsetVal, bitDepth,
            neighbours, keepMask, maskStride);
        return;
    }
    // The four corners depend on diagonal neighbours: each sample as the plain kernel filters it.
    const bool region[3][3] = {
        { neighbours.aboveLeft, neighbours.above, neighbours.aboveRight },
        { neighbours.left, true, neighbours.right },
        { neighbours.belowLeft, neighbours.below, neighbours.belowRight },
    };
    const int cornerMax = (1 << bitDepth) - 1;
    // Each corner can read a diagonal neighbour, so it repeats the plain kernel's region test for
    // its own sample.
    const auto corner = [&](int x, int y) {
        const int dx0 = kHorizontal[edgeClass][0], dx1 = kHorizontal[edgeClass][1];
        const int dy0 = kVertical[edgeClass][0], dy1 = kVertical[edgeClass][1];
        const auto inRegion = [](int v, int size) { return v < 0 ? 0 : (v >= size ? 2 : 1); };
        const Pel* s = src + y * srcStride + x;
        Pel* d = dst + y * dstStride + x;
        if (!region[inRegion(y + dy0, height)][inRegion(x + dx0, width)]
            || !region[inRegion(y + dy1, height)][inRegion(x + dx1, width)]) {
            *d = *s;
            return;
        }
        const int category
            = kCategory[2 + sign(*s - s[dy0 * srcStride + dx0]) + sign(*s - s[dy1 * srcStride + dx1])];
        *d = static_cast<Pel>(clipSample(*s + offsetVal[category], cornerMax));
    };
    corner(0, 0);
    corner(width - 1, 0);
    corner(0, height - 1);
    corner(width - 1, height - 1);

    // Elsewhere on the first and last row only the block above or below matters, on the first
    // and last column only the one to the left or right; samples that would read an unavailable
    // one keep their value.
    const bool vertical = edgeClass != 0;
    // vertical means the class reads the rows above and below, which every class but 0 does.
    // horizontal means it reads the columns left and right, which every class but 1 does.
    const bool horizontal = edgeClass != 1;
    const int maxValue = (1 << bitDepth) - 1;
    const int offset0 = kVertical[edgeClass][0] * srcStride + kHorizontal[edgeClass][0];
    const int offset1 = kVertical[edgeClass][1] * srcStride + kHorizontal[edgeClass][1];
    for (int y = 0; y < height; y++) {
        const Pel* s = src + y * srcStride;
        Pel* d = dst + y * dstStride;
        const bool edgeRow = y == 0 || y == height - 1;
        // On the first or last row, columns 1..width-2 reach outside the block only through the
        // above or below flag, and are copied when that flag is unavailable. The corners are
        // already written, so both branches skip columns 0 and width-1.
        if (edgeRow && vertical && !(y == 0 ? neighbours.above : neighbours.below)) {
            std::copy(s + 1, s + width - 1, d + 1);
            continue;
        }
        if (edgeRow) {
            // Class 0 lands here as well, because its neighbours on an edge row stay inside that
            // row.
            run(s + 1, offset0, offset1, d + 1, width - 2, offsetVal, maxValue);
            continue;
        }
        // The first and last column join the run where their side neighbour exists.
        const int first = horizontal && !neighbours.left ? 1 : 0;
        // In a middle row, column 0 of classes 0, 2 and 3 reads column -1 only from rows inside
        // the block, so the left flag alone decides; the right flag does the same for the last
        // column. Class 1 runs the full width.
        const int end = horizontal && !neighbours.right ? width - 1 : width;
        if (first)
            d[0] = s[0];
        if (end < width)
            d[width - 1] = s[width - 1];
        run(s + first, offset0, offset1, d + first, end - first, offsetVal, maxValue);
    }
}

bool saoFilterBlock(const SaoBlockParams& params, const Pel* src, int srcStride, Pel* dst, int dstStride,
    int width, int height, int bitDepth, const SaoNeighbours& neighbours, const uint8_t* keepMask,
    int maskStride)
{
    // Band offset uses params.offsetVal as the band values through saoBandTable; bandPosition is
    // read only here.
    if (params.typeIdx == kSaoTypeBand) {
        int bandOffset[kSaoBands];
        saoBandTable(params.bandPosition, params.offsetVal, bandOffset);
        saoBandOffset(
            src, srcStride, dst, dstStride, width, height, bandOffset, bitDepth, keepMask, maskStride);
        return true;
    }
    // typeIdx 0..3 doubles as the edge class.
    if (params.typeIdx >= 0 && params.typeIdx < kSaoEdgeClasses) {
        saoEdgeOffset(src, srcStride, dst, dstStride, width, height, params.typeIdx, params.offsetVal,
            bitDepth, neighbours, keepMask, maskStride);
        return true;
    }
    // dst is left unwritten for any other type.
    return false;
}
