#include "common/IntraPrediction.h"

#include "common/IntraTables.h"

#include <algorithm>
#include <cstdlib>

namespace {

int log2Of(int size)
{
    int log2 = 0;
    while ((1 << (log2 + 1)) <= size)
        ++log2;
    return log2;
}

} // namespace

void fillReferenceGrid(Pel* grid, ptrdiff_t gridStride, const Pel* recon, ptrdiff_t reconStride, int width,
    int height, const RefSampleAvailability& availability, int bitDepth)
{
    if (width < 1 || height < 1 || width > MAX_INTRA_SIZE || height > MAX_INTRA_SIZE)
        return;
    // Unit by unit along the reference line (left column bottom to top,
    // corner, above row left to right); a missing unit repeats the sample
    // before it, those before the first present one take its value.
    const int unit = std::max(availability.unitSize, 1);
    const int leftCount = 2 * height, aboveCount = 2 * width;
    const int leftUnits = (leftCount + unit - 1) / unit, aboveUnits = (aboveCount + unit - 1) / unit;
    auto leftAvail = [&](int u) { return availability.left && availability.left[u]; };
    auto aboveAvail = [&](int u) { return availability.above && availability.above[u]; };
    const Pel* leftColumn = recon - 1;
    const Pel* aboveRow = recon - reconStride;

    bool found = false;
    Pel last = 0;
    for (int u = leftUnits - 1; u >= 0 && !found; --u) {
        if (leftAvail(u)) {
            last = leftColumn[(std::min(leftCount, (u + 1) * unit) - 1) * reconStride];
            found = true;
        }
    }
    if (!found && availability.corner) {
        last = aboveRow[-1];
        found = true;
    }
    for (int u = 0; u < aboveUnits && !found; ++u) {
        if (aboveAvail(u)) {
            last = aboveRow[u * unit];
            found = true;
        }
    }
    if (!found)
        last = Pel(1 << (std::clamp(bitDepth, 1, 15) - 1));

    // Bottom to top, runs of units with the same availability at once.
    for (int u = leftUnits - 1; u >= 0;) {
        const bool present = leftAvail(u);
        int first = u - 1;
        while (first >= 0 && leftAvail(first) == present)
            --first;
        const int y0 = (first + 1) * unit, y1 = std::min(leftCount, (u + 1) * unit);
        if (present) {
            for (int y = y0; y < y1; ++y)
                grid[(1 + y) * gridStride] = leftColumn[y * reconStride];
            last = leftColumn[y0 * reconStride];
        } else {
            for (int y = y0; y < y1; ++y)
                grid[(1 + y) * gridStride] = last;
        }
        u = first;
    }
    if (availability.corner)
        last = aboveRow[-1];
    grid[0] = last;
    // Runs of units with the same availability at once.
    for (int u = 0; u < aboveUnits;) {
        const bool present = aboveAvail(u);
        int end = u + 1;
        while (end < aboveUnits && aboveAvail(end) == present)
            ++end;
        const int x0 = u * unit, x1 = std::min(aboveCount, end * unit);
        if (present) {
            std::copy(aboveRow + x0, aboveRow + x1, grid + 1 + x0);
            last = aboveRow[x1 - 1];
        } else {
            std::fill(grid + 1 + x0, grid + 1 + x1, last);
        }
        u = end;
    }
}

void filterReferenceGrid(const Pel* src, Pel* dst, ptrdiff_t gridStride, int width, int height)
{
    // [1 2 1] along the line: the left column (row y next to rows y - 1 and
    // y + 1, row 0 the corner), the corner, the above row; both ends copied.
    const int leftCount = 2 * height;
    const int aboveCount = 2 * width;
    for (int y = 1; y < leftCount; ++y) {
        const ptrdiff_t at = y * gridStride;
        dst[at] = Pel((src[at - gridStride] + 2 * src[at] + src[at + gridStride] + 2) >> 2);
    }
    dst[leftCount * gridStride] = src[leftCount * gridStride];
    dst[0] = Pel((src[gridStride] + 2 * src[0] + src[1] + 2) >> 2);
    for (int x = 1; x < aboveCount; ++x)
        dst[x] = Pel((src[x - 1] + 2 * src[x] + src[x + 1] + 2) >> 2);
    dst[aboveCount] = src[aboveCount];
}

bool isReferenceFlat(const Pel* grid, ptrdiff_t gridStride, int size, int bitDepthLuma)
{
    const int threshold = 1 << (std::clamp(bitDepthLuma, 8, 16) - 5);
    const int corner = grid[0];
    const int aboveEnd = grid[2 * size];
    const int aboveMid = grid[size];
    const int leftEnd = grid[2 * size * gridStride];
    const int leftMid = grid[size * gridStride];
    return std::abs(corner + aboveEnd - 2 * aboveMid) < threshold
        && std::abs(corner + leftEnd - 2 * leftMid) < threshold;
}

void strongSmoothReferenceGrid(const Pel* src, Pel* dst, ptrdiff_t gridStride, int size)
{
    const int span = 2 * size;
    const int shift = log2Of(span);
    const int corner = src[0];
    const int aboveEnd = src[span];
    const int leftEnd = src[span * gridStride];
    dst[0] = src[0];
    for (int i = 0; i < span - 1; ++i) {
        dst[1 + i] = Pel(((span - 1 - i) * corner + (i + 1) * aboveEnd + size) >> shift);
        dst[(1 + i) * gridStride] = Pel(((span - 1 - i) * corner + (i + 1) * leftEnd + size) >> shift);
    }
    dst[span] = src[span];
    dst[span * gridStride] = src[span * gridStride];
}

void predictPlanar(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size)
{
    const int shift = log2Of(size) + 1;
    const int topRight = ref[size - refStride];
    const int bottomLeft = ref[size * refStride - 1];
    for (int y = 0; y < size; ++y) {
        const int left = ref[y * refStride - 1];
        for (int x = 0; x < size; ++x) {
            const int above = ref[x - refStride];
            dst[y * dstStride + x] = Pel(((size - 1 - x) * left + (x + 1) * topRight + (size - 1 - y) * above
                                             + (y + 1) * bottomLeft + size)
                >> shift);
        }
    }
}

void predictDc(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size, bool edgeFilter)
{
    int sum = size;
    for (int i = 0; i < size; ++i)
        sum += ref[i - refStride] + ref[i * refStride - 1];
    const int dc = sum >> (log2Of(size) + 1);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            dst[y * dstStride + x] = Pel(dc);

    if (!edgeFilter)
        return;
    dst[0] = Pel((ref[-1] + 2 * dc + ref[-refStride] + 2) >> 2);
    for (int x = 1; x < size; ++x)
        dst[x] = Pel((ref[x - refStride] + 3 * dc + 2) >> 2);
    for (int y = 1; y < size; ++y)
        dst[y * dstStride] = Pel((ref[y * refStride - 1] + 3 * dc + 2) >> 2);
}

void predictAngular(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size, int mode,
    bool edgeFilter, int bitDepth)
{
    if (size < 1 || size > MAX_INTRA_SIZE)
        return;
    const bool vertical = mode >= 18;
    const int angle = intraPredAngle(mode);
    const int maxValue = (1 << bitDepth) - 1;

    // main[k] runs along the prediction direction's reference edge
    // (k = 0 is the corner); side(k) is the other edge, side(-1) the corner.
    const ptrdiff_t mainStep = vertical ? 1 : refStride;
    const ptrdiff_t sideStep = vertical ? refStride : 1;
    const Pel* corner = ref - refStride - 1;
    auto mainAt = [&](int k) { return corner[k * mainStep]; };
    auto sideAt = [&](int k) { return corner[(k + 1) * sideStep]; };

    Pel buffer[3 * MAX_INTRA_SIZE + 1];
    Pel* refMain = buffer + size; // valid indices -size .. 2 * size
    for (int k = 0; k <= size; ++k)
        refMain[k] = mainAt(k);
    if (angle < 0) {
        const int invAngle = intraInvAngle(mode);
        const int lowest = (size * angle) >> 5;
        if (lowest < -1)
            for (int k = lowest; k <= -1; ++k)
                refMain[k] = sideAt(-1 + ((k * invAngle + 128) >> 8));
    } else {
        for (int k = size + 1; k <= 2 * size; ++k)
            refMain[k] = mainAt(k);
    }

    // i runs across the main edge, j away from it; (i, j) is (x, y) for
    // vertical modes and (y, x) for horizontal ones.
    const ptrdiff_t stepI = vertical ? 1 : dstStride;
    const ptrdiff_t stepJ = vertical ? dstStride : 1;
    for (int j = 0; j < size; ++j) {
        const int position = (j + 1) * angle;
        const int idx = position >> 5;
        const int fact = position & 31;
        Pel* out = dst + j * stepJ;
        if (fact) {
            for (int i = 0; i < size; ++i)
                out[i * stepI]
                    = Pel(((32 - fact) * refMain[i + idx + 1] + fact * refMain[i + idx + 2] + 16) >> 5);
        } else {
            for (int i = 0; i < size; ++i)
                out[i * stepI] = refMain[i + idx + 1];
        }
    }

    if (edgeFilter && angle == 0) {
        const int cornerValue = corner[0];
        for (int j = 0; j < size; ++j)
            dst[j * stepJ] = Pel(std::clamp(refMain[1] + ((sideAt(j) - cornerValue) >> 1), 0, maxValue));
    }
}
