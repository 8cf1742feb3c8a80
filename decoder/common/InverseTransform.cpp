#include "common/InverseTransform.h"

#include "common/Dequant.h"

#include <algorithm>
#include <cstdint>

const int8_t g_dct32[32][32] = {
    { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 },
    { 90, 90, 88, 85, 82, 78, 73, 67, 61, 54, 46, 38, 31, 22, 13, 4, -4, -13, -22, -31, -38, -46, -54, -61, -67, -73, -78, -82, -85, -88, -90, -90 },
    { 90, 87, 80, 70, 57, 43, 25, 9, -9, -25, -43, -57, -70, -80, -87, -90, -90, -87, -80, -70, -57, -43, -25, -9, 9, 25, 43, 57, 70, 80, 87, 90 },
    { 90, 82, 67, 46, 22, -4, -31, -54, -73, -85, -90, -88, -78, -61, -38, -13, 13, 38, 61, 78, 88, 90, 85, 73, 54, 31, 4, -22, -46, -67, -82, -90 },
    { 89, 75, 50, 18, -18, -50, -75, -89, -89, -75, -50, -18, 18, 50, 75, 89, 89, 75, 50, 18, -18, -50, -75, -89, -89, -75, -50, -18, 18, 50, 75, 89 },
    { 88, 67, 31, -13, -54, -82, -90, -78, -46, -4, 38, 73, 90, 85, 61, 22, -22, -61, -85, -90, -73, -38, 4, 46, 78, 90, 82, 54, 13, -31, -67, -88 },
    { 87, 57, 9, -43, -80, -90, -70, -25, 25, 70, 90, 80, 43, -9, -57, -87, -87, -57, -9, 43, 80, 90, 70, 25, -25, -70, -90, -80, -43, 9, 57, 87 },
    { 85, 46, -13, -67, -90, -73, -22, 38, 82, 88, 54, -4, -61, -90, -78, -31, 31, 78, 90, 61, 4, -54, -88, -82, -38, 22, 73, 90, 67, 13, -46, -85 },
    { 83, 36, -36, -83, -83, -36, 36, 83, 83, 36, -36, -83, -83, -36, 36, 83, 83, 36, -36, -83, -83, -36, 36, 83, 83, 36, -36, -83, -83, -36, 36, 83 },
    { 82, 22, -54, -90, -61, 13, 78, 85, 31, -46, -90, -67, 4, 73, 88, 38, -38, -88, -73, -4, 67, 90, 46, -31, -85, -78, -13, 61, 90, 54, -22, -82 },
    { 80, 9, -70, -87, -25, 57, 90, 43, -43, -90, -57, 25, 87, 70, -9, -80, -80, -9, 70, 87, 25, -57, -90, -43, 43, 90, 57, -25, -87, -70, 9, 80 },
    { 78, -4, -82, -73, 13, 85, 67, -22, -88, -61, 31, 90, 54, -38, -90, -46, 46, 90, 38, -54, -90, -31, 61, 88, 22, -67, -85, -13, 73, 82, 4, -78 },
    { 75, -18, -89, -50, 50, 89, 18, -75, -75, 18, 89, 50, -50, -89, -18, 75, 75, -18, -89, -50, 50, 89, 18, -75, -75, 18, 89, 50, -50, -89, -18, 75 },
    { 73, -31, -90, -22, 78, 67, -38, -90, -13, 82, 61, -46, -88, -4, 85, 54, -54, -85, 4, 88, 46, -61, -82, 13, 90, 38, -67, -78, 22, 90, 31, -73 },
    { 70, -43, -87, 9, 90, 25, -80, -57, 57, 80, -25, -90, -9, 87, 43, -70, -70, 43, 87, -9, -90, -25, 80, 57, -57, -80, 25, 90, 9, -87, -43, 70 },
    { 67, -54, -78, 38, 85, -22, -90, 4, 90, 13, -88, -31, 82, 46, -73, -61, 61, 73, -46, -82, 31, 88, -13, -90, -4, 90, 22, -85, -38, 78, 54, -67 },
    { 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64 },
    { 61, -73, -46, 82, 31, -88, -13, 90, -4, -90, 22, 85, -38, -78, 54, 67, -67, -54, 78, 38, -85, -22, 90, 4, -90, 13, 88, -31, -82, 46, 73, -61 },
    { 57, -80, -25, 90, -9, -87, 43, 70, -70, -43, 87, 9, -90, 25, 80, -57, -57, 80, 25, -90, 9, 87, -43, -70, 70, 43, -87, -9, 90, -25, -80, 57 },
    { 54, -85, -4, 88, -46, -61, 82, 13, -90, 38, 67, -78, -22, 90, -31, -73, 73, 31, -90, 22, 78, -67, -38, 90, -13, -82, 61, 46, -88, 4, 85, -54 },
    { 50, -89, 18, 75, -75, -18, 89, -50, -50, 89, -18, -75, 75, 18, -89, 50, 50, -89, 18, 75, -75, -18, 89, -50, -50, 89, -18, -75, 75, 18, -89, 50 },
    { 46, -90, 38, 54, -90, 31, 61, -88, 22, 67, -85, 13, 73, -82, 4, 78, -78, -4, 82, -73, -13, 85, -67, -22, 88, -61, -31, 90, -54, -38, 90, -46 },
    { 43, -90, 57, 25, -87, 70, 9, -80, 80, -9, -70, 87, -25, -57, 90, -43, -43, 90, -57, -25, 87, -70, -9, 80, -80, 9, 70, -87, 25, 57, -90, 43 },
    { 38, -88, 73, -4, -67, 90, -46, -31, 85, -78, 13, 61, -90, 54, 22, -82, 82, -22, -54, 90, -61, -13, 78, -85, 31, 46, -90, 67, 4, -73, 88, -38 },
    { 36, -83, 83, -36, -36, 83, -83, 36, 36, -83, 83, -36, -36, 83, -83, 36, 36, -83, 83, -36, -36, 83, -83, 36, 36, -83, 83, -36, -36, 83, -83, 36 },
    { 31, -78, 90, -61, 4, 54, -88, 82, -38, -22, 73, -90, 67, -13, -46, 85, -85, 46, 13, -67, 90, -73, 22, 38, -82, 88, -54, -4, 61, -90, 78, -31 },
    { 25, -70, 90, -80, 43, 9, -57, 87, -87, 57, -9, -43, 80, -90, 70, -25, -25, 70, -90, 80, -43, -9, 57, -87, 87, -57, 9, 43, -80, 90, -70, 25 },
    { 22, -61, 85, -90, 73, -38, -4, 46, -78, 90, -82, 54, -13, -31, 67, -88, 88, -67, 31, 13, -54, 82, -90, 78, -46, 4, 38, -73, 90, -85, 61, -22 },
    { 18, -50, 75, -89, 89, -75, 50, -18, -18, 50, -75, 89, -89, 75, -50, 18, 18, -50, 75, -89, 89, -75, 50, -18, -18, 50, -75, 89, -89, 75, -50, 18 },
    { 13, -38, 61, -78, 88, -90, 85, -73, 54, -31, 4, 22, -46, 67, -82, 90, -90, 82, -67, 46, -22, -4, 31, -54, 73, -85, 90, -88, 78, -61, 38, -13 },
    { 9, -25, 43, -57, 70, -80, 87, -90, 90, -87, 80, -70, 57, -43, 25, -9, -9, 25, -43, 57, -70, 80, -87, 90, -90, 87, -80, 70, -57, 43, -25, 9 },
    { 4, -13, 22, -31, 38, -46, 54, -61, 67, -73, 78, -82, 85, -88, 90, -90, 90, -90, 88, -85, 82, -78, 73, -67, 61, -54, 46, -38, 31, -22, 13, -4 },
};

const int8_t g_dct16[16][16] = {
    { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 },
    { 90, 87, 80, 70, 57, 43, 25, 9, -9, -25, -43, -57, -70, -80, -87, -90 },
    { 89, 75, 50, 18, -18, -50, -75, -89, -89, -75, -50, -18, 18, 50, 75, 89 },
    { 87, 57, 9, -43, -80, -90, -70, -25, 25, 70, 90, 80, 43, -9, -57, -87 },
    { 83, 36, -36, -83, -83, -36, 36, 83, 83, 36, -36, -83, -83, -36, 36, 83 },
    { 80, 9, -70, -87, -25, 57, 90, 43, -43, -90, -57, 25, 87, 70, -9, -80 },
    { 75, -18, -89, -50, 50, 89, 18, -75, -75, 18, 89, 50, -50, -89, -18, 75 },
    { 70, -43, -87, 9, 90, 25, -80, -57, 57, 80, -25, -90, -9, 87, 43, -70 },
    { 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64, 64, -64, -64, 64 },
    { 57, -80, -25, 90, -9, -87, 43, 70, -70, -43, 87, 9, -90, 25, 80, -57 },
    { 50, -89, 18, 75, -75, -18, 89, -50, -50, 89, -18, -75, 75, 18, -89, 50 },
    { 43, -90, 57, 25, -87, 70, 9, -80, 80, -9, -70, 87, -25, -57, 90, -43 },
    { 36, -83, 83, -36, -36, 83, -83, 36, 36, -83, 83, -36, -36, 83, -83, 36 },
    { 25, -70, 90, -80, 43, 9, -57, 87, -87, 57, -9, -43, 80, -90, 70, -25 },
    { 18, -50, 75, -89, 89, -75, 50, -18, -18, 50, -75, 89, -89, 75, -50, 18 },
    { 9, -25, 43, -57, 70, -80, 87, -90, 90, -87, 80, -70, 57, -43, 25, -9 },
};

const int8_t g_dct8[8][8] = {
    { 64, 64, 64, 64, 64, 64, 64, 64 },
    { 89, 75, 50, 18, -18, -50, -75, -89 },
    { 83, 36, -36, -83, -83, -36, 36, 83 },
    { 75, -18, -89, -50, 50, 89, 18, -75 },
    { 64, -64, -64, 64, 64, -64, -64, 64 },
    { 50, -89, 18, 75, -75, -18, 89, -50 },
    { 36, -83, 83, -36, -36, 83, -83, 36 },
    { 18, -50, 75, -89, 89, -75, 50, -18 },
};

const int8_t g_dct4[4][4] = {
    { 64, 64, 64, 64 },
    { 83, 36, -36, -83 },
    { 64, -64, -64, 64 },
    { 36, -83, 83, -36 },
};

const int8_t g_dst4[4][4] = {
    { 29, 55, 74, 84 },
    { 74, 74, 0, -74 },
    { 84, -29, -74, 55 },
    { 55, -84, 74, -29 },
};

namespace {

const int8_t* dctMatrix(int size)
{
    switch (size) {
    case 4: return &g_dct4[0][0];
    case 8: return &g_dct8[0][0];
    case 16: return &g_dct16[0][0];
    default: return &g_dct32[0][0];
    }
}

// Unshifted N-point inverse DCT of src[0], src[step], ...: the even basis
// rows form the N/2-point transform, the odd rows are antisymmetric.
template <typename Acc>
void inverseDctButterfly(const TCoeff* src, ptrdiff_t step, int size, Acc* out)
{
    if (size == 2) {
        const Acc a = Acc(64) * src[0];
        const Acc b = Acc(64) * src[step];
        out[0] = a + b;
        out[1] = a - b;
        return;
    }
    const int half = size / 2;
    Acc even[16];
    inverseDctButterfly(src, 2 * step, half, even);
    const int8_t* matrix = dctMatrix(size);
    for (int k = 0; k < half; ++k) {
        Acc odd = 0;
        for (int j = 1; j < size; j += 2)
            odd += Acc(matrix[j * size + k]) * src[j * step];
        out[k] = even[k] + odd;
        out[size - 1 - k] = even[k] - odd;
    }
}

template <typename Acc>
void inverseDst4(const TCoeff* src, ptrdiff_t step, Acc* out)
{
    for (int n = 0; n < 4; ++n) {
        Acc sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += Acc(g_dst4[k][n]) * src[k * step];
        out[n] = sum;
    }
}

template <typename Acc>
void inverse1D(const TCoeff* src, ptrdiff_t step, int size, bool useDst, Acc* out)
{
    if (useDst)
        inverseDst4(src, step, out);
    else
        inverseDctButterfly(src, step, size, out);
}

template <typename Acc>
void inverse2D(TCoeff* block, int log2Size, bool useDst, int secondShift, int log2Range)
{
    const int size = 1 << log2Size;
    const Acc clipMin = coeffMinimum(log2Range);
    const Acc clipMax = coeffMaximum(log2Range);
    Acc line[32];

    // Vertical: each column in place.
    for (int x = 0; x < size; ++x) {
        inverse1D(block + x, size, size, useDst, line);
        for (int y = 0; y < size; ++y)
            block[y * size + x] = TCoeff(std::clamp<Acc>((line[y] + 64) >> 7, clipMin, clipMax));
    }

    // Horizontal: each row in place.
    const Acc round = Acc(1) << (secondShift - 1);
    for (int y = 0; y < size; ++y) {
        TCoeff* row = block + y * size;
        inverse1D(row, 1, size, useDst, line);
        for (int x = 0; x < size; ++x)
            row[x] = TCoeff((line[x] + round) >> secondShift);
    }
}

template <int Size> const int8_t* dctBasis()
{
    if constexpr (Size == 8)
        return &g_dct8[0][0];
    else if constexpr (Size == 16)
        return &g_dct16[0][0];
    else
        return &g_dct32[0][0];
}

// Partial butterfly of inverseDctButterfly where only the first count
// inputs can be non-zero; the odd sums run over those inputs only, each
// input adding its basis row to all outputs at once. Fixed sizes let the
// compiler vectorise the row loops.
template <int Size, typename Acc>
void inverseDctSparse(const TCoeff* src, ptrdiff_t step, int count, Acc* out)
{
    if (count <= 1) {
        // Only the first basis function, which is 64 everywhere.
        const Acc value = count == 1 ? Acc(64) * src[0] : Acc(0);
        for (int k = 0; k < Size; ++k)
            out[k] = value;
        return;
    }
    if constexpr (Size == 4) {
        const Acc s0 = src[0];
        const Acc s1 = src[step];
        const Acc s2 = count > 2 ? Acc(src[2 * step]) : 0;
        const Acc s3 = count > 3 ? Acc(src[3 * step]) : 0;
        const Acc e0 = 64 * s0 + 64 * s2;
        const Acc e1 = 64 * s0 - 64 * s2;
        const Acc o0 = 83 * s1 + 36 * s3;
        const Acc o1 = 36 * s1 - 83 * s3;
        out[0] = e0 + o0;
        out[1] = e1 + o1;
        out[2] = e1 - o1;
        out[3] = e0 - o0;
    } else {
        constexpr int half = Size / 2;
        Acc even[half];
        inverseDctSparse<half>(src, 2 * step, (count + 1) / 2, even);
        Acc odd[half] = {};
        const int8_t* matrix = dctBasis<Size>();
        for (int j = 1; j < count; j += 2) {
            const Acc input = src[j * step];
            if (input == 0)
                continue;
            const int8_t* basisRow = matrix + j * Size;
            for (int k = 0; k < half; ++k)
                odd[k] += Acc(basisRow[k]) * input;
        }
        for (int k = 0; k < half; ++k) {
            out[k] = even[k] + odd[k];
            out[Size - 1 - k] = even[k] - odd[k];
        }
    }
}

template <typename Acc> void inverseDst4Sparse(const TCoeff* src, ptrdiff_t step, int count, Acc* out)
{
    for (int n = 0; n < 4; ++n)
        out[n] = 0;
    for (int k = 0; k < count; ++k) {
        const Acc input = src[k * step];
        for (int n = 0; n < 4; ++n)
            out[n] += Acc(g_dst4[k][n]) * input;
    }
}

template <int Size, typename Acc>
void inverse1DSparse(const TCoeff* src, ptrdiff_t step, bool useDst, int count, Acc* out)
{
    if constexpr (Size == 4) {
        if (useDst) {
            inverseDst4Sparse(src, step, count, out);
            return;
        }
    }
    inverseDctSparse<Size>(src, step, count, out);
}

template <int Size, typename Acc>
void inverse2DSparse(TCoeff* block, bool useDst, int secondShift, int log2Range, int width, int height)
{
    const Acc clipMin = coeffMinimum(log2Range);
    const Acc clipMax = coeffMaximum(log2Range);
    const Acc round = Acc(1) << (secondShift - 1);

    if (!useDst && width == 1 && height == 1) {
        // Every basis function starts with 64: both stages are a scaling.
        const Acc column = std::clamp<Acc>((Acc(64) * block[0] + 64) >> 7, clipMin, clipMax);
        std::fill_n(block, Size * Size, TCoeff((Acc(64) * column + round) >> secondShift));
        return;
    }

    Acc line[Size];
    // Vertical: the columns that hold coefficients; the others stay zero
    // and are never read again.
    for (int x = 0; x < width; ++x) {
        inverse1DSparse<Size>(block + x, Size, useDst, height, line);
        for (int y = 0; y < Size; ++y)
            block[y * Size + x] = TCoeff(std::clamp<Acc>((line[y] + 64) >> 7, clipMin, clipMax));
    }

    // Horizontal: every row, from its first width entries.
    for (int y = 0; y < Size; ++y) {
        TCoeff* row = block + y * Size;
        inverse1DSparse<Size>(row, 1, useDst, width, line);
        for (int x = 0; x < Size; ++x)
            row[x] = TCoeff((line[x] + round) >> secondShift);
    }
}

template <typename Acc>
void inverse2DSparseBySize(
    TCoeff* block, int log2Size, bool useDst, int secondShift, int log2Range, int width, int height)
{
    switch (log2Size) {
    case 2:
        inverse2DSparse<4, Acc>(block, useDst, secondShift, log2Range, width, height);
        break;
    case 3:
        inverse2DSparse<8, Acc>(block, useDst, secondShift, log2Range, width, height);
        break;
    case 4:
        inverse2DSparse<16, Acc>(block, useDst, secondShift, log2Range, width, height);
        break;
    default:
        inverse2DSparse<32, Acc>(block, useDst, secondShift, log2Range, width, height);
        break;
    }
}

} // namespace

int inverseTransformShift(int bitDepth, bool extendedPrecision)
{
    return std::max(20 - bitDepth, extendedPrecision ? 11 : 0);
}

void inverseTransform2D(TCoeff* block, int log2Size, bool useDst, int bitDepth, bool extendedPrecision)
{
    log2Size = std::clamp(log2Size, 2, 5);
    bitDepth = std::clamp(bitDepth, 8, 16);
    useDst = useDst && log2Size == 2;
    const int log2Range = maxLog2TrDynamicRange(bitDepth, extendedPrecision);
    const int shift = inverseTransformShift(bitDepth, extendedPrecision);
    // Coefficients wider than 16 bits can overflow 32-bit sums.
    if (log2Range > 15)
        inverse2D<int64_t>(block, log2Size, useDst, shift, log2Range);
    else
        inverse2D<int32_t>(block, log2Size, useDst, shift, log2Range);
}

void inverseTransform2DSparse(
    TCoeff* block, int log2Size, bool useDst, int bitDepth, bool extendedPrecision, int width, int height)
{
    log2Size = std::clamp(log2Size, 2, 5);
    bitDepth = std::clamp(bitDepth, 8, 16);
    useDst = useDst && log2Size == 2;
    const int size = 1 << log2Size;
    width = std::clamp(width, 1, size);
    height = std::clamp(height, 1, size);
    const int log2Range = maxLog2TrDynamicRange(bitDepth, extendedPrecision);
    const int shift = inverseTransformShift(bitDepth, extendedPrecision);
    if (log2Range > 15)
        inverse2DSparseBySize<int64_t>(block, log2Size, useDst, shift, log2Range, width, height);
    else
        inverse2DSparseBySize<int32_t>(block, log2Size, useDst, shift, log2Range, width, height);
}

void transformSkipResidual(TCoeff* block, int log2Size, int bitDepth, bool extendedPrecision)
{
    log2Size = std::clamp(log2Size, 2, 5);
    bitDepth = std::clamp(bitDepth, 8, 16);
    int shift = maxLog2TrDynamicRange(bitDepth, extendedPrecision) - bitDepth - log2Size;
    if (extendedPrecision)
        shift = std::max(shift, 0);
    const int count = 1 << (2 * log2Size);
    if (shift > 0) {
        const TCoeff round = TCoeff(1) << (shift - 1);
        for (int i = 0; i < count; ++i)
            block[i] = (block[i] + round) >> shift;
    } else if (shift < 0) {
        const TCoeff factor = TCoeff(1) << -shift;
        for (int i = 0; i < count; ++i)
            block[i] *= factor;
    }
}

void rotateBlock(TCoeff* block, int log2Size)
{
    const int count = 1 << (2 * log2Size);
    std::reverse(block, block + count);
}

void accumulateRdpcm(TCoeff* block, int log2Size, RdpcmDirection direction)
{
    const int size = 1 << log2Size;
    if (direction == RDPCM_HORIZONTAL) {
        for (int y = 0; y < size; ++y)
            for (int x = 1; x < size; ++x)
                block[y * size + x] += block[y * size + x - 1];
    } else if (direction == RDPCM_VERTICAL) {
        for (int y = 1; y < size; ++y)
            for (int x = 0; x < size; ++x)
                block[y * size + x] += block[(y - 1) * size + x];
    }
}

void crossComponentPrediction(Pel* resC, ptrdiff_t strideC, const Pel* resY, ptrdiff_t strideY,
                              int width, int height, int alpha, int bitDepthY, int bitDepthC)
{
    if (alpha == 0)
        return;
    bitDepthY = std::clamp(bitDepthY, 8, 16);
    bitDepthC = std::clamp(bitDepthC, 8, 16);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int64_t luma = (int64_t(resY[y * strideY + x]) * (int64_t(1) << bitDepthC)) >> bitDepthY;
            const int64_t sum = resC[y * strideC + x] + ((alpha * luma) >> 3);
            resC[y * strideC + x] = Pel(std::clamp<int64_t>(sum, INT16_MIN, INT16_MAX));
        }
    }
}
