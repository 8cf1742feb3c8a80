#pragma once
// Coefficient scan orders: up-right diagonal, horizontal and vertical, over
// whole blocks and grouped into 4x4 coefficient groups, for every block
// width and height from 1 to 32.

#include <cstdint>
#include <vector>

enum CoeffScanType : int { SCAN_DIAG = 0, SCAN_HOR = 1, SCAN_VER = 2, NUM_SCAN_TYPES = 3 };

// Walks a block in one scan order; each call gives the next raster position
// (row * stride + column) shifted by the given offsets.
class ScanGenerator {
public:
    ScanGenerator(uint32_t blockWidth, uint32_t blockHeight, uint32_t stride, int scanType);
    uint32_t nextIndex(uint32_t xOffset, uint32_t yOffset);

private:
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    uint32_t m_blockWidth;
    uint32_t m_blockHeight;
    uint32_t m_stride;
    int m_scanType;
};

class ScanTables {
public:
    static constexpr int kMaxLog2Size = 5;

    ScanTables();

    // Raster positions (row * width + column) in scan order.
    const uint16_t* ungrouped(int log2Width, int log2Height, int scanType) const
    {
        return m_entries.data() + m_ungrouped[log2Width][log2Height][scanType];
    }
    // The block in 4x4 groups (smaller blocks: one group): groups in scan
    // order, the positions of each group in the same scan order.
    const uint16_t* grouped(int log2Width, int log2Height, int scanType) const
    {
        return m_entries.data() + m_grouped[log2Width][log2Height][scanType];
    }

private:
    std::vector<uint16_t> m_entries;
    uint32_t m_ungrouped[kMaxLog2Size + 1][kMaxLog2Size + 1][NUM_SCAN_TYPES];
    uint32_t m_grouped[kMaxLog2Size + 1][kMaxLog2Size + 1][NUM_SCAN_TYPES];
};

// The tables, built on first use.
const ScanTables& scanTables();
