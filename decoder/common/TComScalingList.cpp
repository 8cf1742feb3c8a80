/*
 * Holds scaling lists as raster-ordered 4x4 or 8x8 bases and expands them to per-position factors.
 * Two function-local statics, each built once on first use, provide the shared tables: the
 * up-right diagonal scans and the default lists. The defaults are built by scattering the
 * diagonal-order arrays through scans(), so the scans exist before any default does.
 * processRefMatrix fills a list from its default or from another matrix of the same size, and
 * scalingFactor maps a block position onto the base.
 */
#include "common/TComScalingList.h"

#include <cstring>

namespace {

// Default 8x8 lists in up-right diagonal order; the 4x4 default is flat 16.
const int32_t kDefaultIntra8x8Diagonal[64] = { 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 17, 16, 17, 18,
    17, 18, 18, 17, 18, 21, 19, 20, 21, 20, 19, 21, 24, 22, 22, 24, 24, 22, 22, 24, 25, 25, 27, 30, 27, 25,
    25, 29, 31, 35, 35, 31, 29, 36, 41, 44, 41, 36, 47, 54, 54, 47, 65, 70, 65, 88, 88, 115 };
const int32_t kDefaultInter8x8Diagonal[64] = { 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 18,
    18, 18, 18, 18, 18, 20, 20, 20, 20, 20, 20, 20, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25,
    25, 28, 28, 28, 28, 28, 28, 33, 33, 33, 33, 33, 41, 41, 41, 41, 54, 54, 54, 71, 71, 91 };

struct DiagonalScans {
    int scan4[16];
    int scan8[64];

    // Walks the anti-diagonals d = x + y with y falling from min(d, size - 1); x only grows along
    // a diagonal, so the first x past the block ends it. For size 4, d = 0 gives out[0] = 0 and d
    // = 1 gives out[1] = 4, out[2] = 1.
    static void build(int size, int* out)
    {
        // Up-right diagonal: each anti-diagonal from bottom-left to top-right.
        int i = 0;
        for (int d = 0; d < 2 * size - 1; d++) {
            for (int y = d < size ? d : size - 1; y >= 0; y--) {
                const int x = d - y;
                if (x >= size)
                    break;
                out[i++] = y * size + x;
            }
        }
    }
    DiagonalScans()
    {
        build(4, scan4);
        build(8, scan8);
    }
};

const DiagonalScans& scans()
{
    static const DiagonalScans instance;
    return instance;
}

struct DefaultLists {
    int32_t flat4x4[16];
    int32_t intra8x8[64];
    int32_t inter8x8[64];
    DefaultLists()
    {
        for (int32_t& v : flat4x4)
            v = 16;
        for (int i = 0; i < 64; i++) {
            // The i-th value in diagonal order goes to its raster position, so the defaults share
            // m_coef's raster layout.
            intra8x8[scans().scan8[i]] = kDefaultIntra8x8Diagonal[i];
            inter8x8[scans().scan8[i]] = kDefaultInter8x8Diagonal[i];
        }
    }
};

const DefaultLists& defaults()
{
    static const DefaultLists instance;
    return instance;
}

} // namespace

int TComScalingList::scanPosition(int sizeId, int i)
{
    // The mask keeps any index inside the table; for example, i = 17 on a 4x4 block reads
    // scan4[1].
    return sizeId == SCALING_LIST_4x4 ? scans().scan4[i & 15] : scans().scan8[i & 63];
}

const int32_t* TComScalingList::defaultScalingList(int sizeId, int matrixId)
{
    if (sizeId == SCALING_LIST_4x4)
        return defaults().flat4x4;
    // Matrices 0..2 are intra and 3..5 inter; 16x16 and 32x32 reuse the 8x8 default base.
    return matrixId < 3 ? defaults().intra8x8 : defaults().inter8x8;
}

void TComScalingList::processRefMatrix(int sizeId, int matrixId, uint32_t refMatrixId)
{
    // A reference to the matrix itself, or an id past the six matrices, selects the default list.
    const int32_t* source = (refMatrixId == uint32_t(matrixId) || refMatrixId >= uint32_t(SCALING_LIST_NUM))
        ? defaultScalingList(sizeId, matrixId)
        : m_coef[sizeId][refMatrixId];
    if (source != m_coef[sizeId][matrixId])
        memmove(m_coef[sizeId][matrixId], source, sizeof(int32_t) * size_t(coefficientCount(sizeId)));
}

void TComScalingList::setDefaultScalingList()
{
    for (int sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++) {
        for (int matrixId = 0; matrixId < SCALING_LIST_NUM; matrixId++) {
            processRefMatrix(sizeId, matrixId, uint32_t(matrixId));
            m_refMatrixId[sizeId][matrixId] = uint32_t(matrixId);
            m_predModeFlag[sizeId][matrixId] = false;
            m_dc[sizeId][matrixId] = SCALING_LIST_DC;
        }
    }
}

int32_t TComScalingList::scalingFactor(int sizeId, int matrixId, int x, int y) const
{
    if (sizeId >= SCALING_LIST_16x16 && x == 0 && y == 0)
        return m_dc[sizeId][matrixId];
    if (sizeId == SCALING_LIST_4x4)
        return m_coef[0][matrixId][(y & 3) * 4 + (x & 3)];
    // ratio is 1, 2 or 4 for sizeId 1, 2 or 3; at 32x32, x = 13 and y = 5 read entry (5 / 4) * 8 +
    // 13 / 4 = 11, and the masks keep larger positions inside the base.
    const int ratio = 1 << (sizeId - 1); // base 8x8 entry covers ratio x ratio samples
    return m_coef[sizeId][matrixId][((y / ratio) & 7) * 8 + ((x / ratio) & 7)];
}

bool TComScalingList::sameFactors(const TComScalingList& other) const
{
    // Only coefficients and DC values are compared, so lists reached through different prediction
    // flags or reference ids still compare equal.
    return memcmp(m_coef, other.m_coef, sizeof(m_coef)) == 0 && memcmp(m_dc, other.m_dc, sizeof(m_dc)) == 0;
}
