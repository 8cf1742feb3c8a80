#pragma once
// scaling_list_data(): the coded lists per size and matrix, with their
// prediction from defaults or from another matrix.

#include <cstdint>

enum ScalingListSize : int {
    SCALING_LIST_4x4 = 0,
    SCALING_LIST_8x8,
    SCALING_LIST_16x16,
    SCALING_LIST_32x32,
    SCALING_LIST_SIZE_NUM
};
constexpr int SCALING_LIST_NUM = 6; // intra Y, Cb, Cr, inter Y, Cb, Cr
constexpr int SCALING_LIST_DC = 16;
constexpr int MAX_MATRIX_COEF_NUM = 64;

class TComScalingList {
public:
    TComScalingList() { setDefaultScalingList(); }
    virtual ~TComScalingList() = default;

    // Coefficients stored per list: 16 for 4x4, 64 (an 8x8 base) otherwise.
    static int coefficientCount(int sizeId) { return sizeId == SCALING_LIST_4x4 ? 16 : 64; }
    // The default list of (sizeId, matrixId), in raster order of its 4x4 or 8x8 base.
    static const int32_t* defaultScalingList(int sizeId, int matrixId);
    // Raster position of scan index i in the up-right diagonal scan of a
    // 4x4 (sizeId 0) or 8x8 (otherwise) block.
    static int scanPosition(int sizeId, int i);

    // Coefficients in raster order of the 4x4 or 8x8 base.
    int32_t* coefficients(int sizeId, int matrixId) { return m_coef[sizeId][matrixId]; }
    const int32_t* coefficients(int sizeId, int matrixId) const { return m_coef[sizeId][matrixId]; }

    bool predModeFlag(int sizeId, int matrixId) const { return m_predModeFlag[sizeId][matrixId]; }
    void setPredModeFlag(int sizeId, int matrixId, bool flag) { m_predModeFlag[sizeId][matrixId] = flag; }
    int32_t dcValue(int sizeId, int matrixId) const { return m_dc[sizeId][matrixId]; }
    void setDcValue(int sizeId, int matrixId, int32_t value) { m_dc[sizeId][matrixId] = value; }
    uint32_t refMatrixId(int sizeId, int matrixId) const { return m_refMatrixId[sizeId][matrixId]; }
    void setRefMatrixId(int sizeId, int matrixId, uint32_t id) { m_refMatrixId[sizeId][matrixId] = id; }

    // Copies list (sizeId, refMatrixId) into (sizeId, matrixId), or the
    // default list when the two ids are equal.
    void processRefMatrix(int sizeId, int matrixId, uint32_t refMatrixId);
    // Every list becomes its default, DC values 16.
    void setDefaultScalingList();
    // The scaling factor m[x][y] of a (1 << log2Size)-wide block; the DC
    // value replaces position (0, 0) for 16x16 and 32x32.
    int32_t scalingFactor(int sizeId, int matrixId, int x, int y) const;
    // True when both give the same factors (same coefficients and DC values).
    bool sameFactors(const TComScalingList& other) const;

private:
    bool m_predModeFlag[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {};
    int32_t m_dc[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {};
    uint32_t m_refMatrixId[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM] = {};
    int32_t m_coef[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][MAX_MATRIX_COEF_NUM] = {};
};
