/*
 * Builds coefficient scan orders as lists of raster positions. ScanGenerator steps through one
 * block in diagonal, horizontal or vertical order. ScanTables runs it for every power-of-two size
 * up to 32 by 32, once over the whole block and once in 4x4 groups. It stores all lists in one
 * vector and keeps start indices per size and scan type.
 */
#include "common/ScanOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

ScanGenerator::ScanGenerator(uint32_t blockWidth, uint32_t blockHeight, uint32_t stride, int scanType)
    : m_blockWidth(blockWidth), m_blockHeight(blockHeight), m_stride(stride), m_scanType(scanType)
{
}

// Returns the current position and then advances, so the first call gives the top-left position
// plus the offsets.
uint32_t ScanGenerator::nextIndex(uint32_t xOffset, uint32_t yOffset)
{
    const uint32_t index = (yOffset + m_row) * m_stride + m_column + xOffset;

    switch (m_scanType) {
    case SCAN_DIAG:
        // Diagonal steps move up and right along one anti-diagonal. At its end, the next
        // anti-diagonal starts at row + column + 1, clamped to the last row. In a 2x2 block the
        // order is (0,0), (1,0), (0,1), and then row 2 clamps to 1 with column 1, giving (1,1).
        if (m_row > 0 && m_column < m_blockWidth - 1) {
            m_row--;
            m_column++;
        } else {
            m_row += m_column + 1;
            m_column = 0;
            if (m_row >= m_blockHeight) {
                m_column += m_row - (m_blockHeight - 1);
                m_row = m_blockHeight - 1;
            }
        }
        break;
    case SCAN_HOR:
        if (++m_column >= m_blockWidth) {
            m_column = 0;
            m_row++;
        }
        break;
    case SCAN_VER:
        if (++m_row >= m_blockHeight) {
            m_row = 0;
            m_column++;
        }
        break;
    default: // no other scan type is constructed
        break;
    }
    return index;
}

ScanTables::ScanTables()
{
    for (int log2W = 0; log2W <= kMaxLog2Size; log2W++) {
        for (int log2H = 0; log2H <= kMaxLog2Size; log2H++) {
            const uint32_t width = 1u << log2W;
            const uint32_t height = 1u << log2H;
            // A block under 4 in one direction forms groups that narrow or short; for example, 8x2
            // gives two 4x2 groups.
            const uint32_t groupWidth = std::min(4u, width);
            const uint32_t groupHeight = std::min(4u, height);
            const uint32_t groupsX = width / groupWidth;
            const uint32_t groupsY = height / groupHeight;

            for (int scanType = 0; scanType < NUM_SCAN_TYPES; scanType++) {
                // Start indices are kept instead of pointers because m_entries reallocates while
                // it grows.
                m_ungrouped[log2W][log2H][scanType] = uint32_t(m_entries.size());
                ScanGenerator whole(width, height, width, scanType);
                for (uint32_t i = 0; i < width * height; i++)
                    m_entries.push_back(uint16_t(whole.nextIndex(0, 0)));

                m_grouped[log2W][log2H][scanType] = uint32_t(m_entries.size());
                ScanGenerator groups(groupsX, groupsY, groupsX, scanType);
                for (uint32_t g = 0; g < groupsX * groupsY; g++) {
                    const uint32_t group = groups.nextIndex(0, 0);
                    const uint32_t x0 = (group % groupsX) * groupWidth;
                    const uint32_t y0 = (group / groupsX) * groupHeight;
                    // Positions inside a group use the full block width as stride and are shifted
                    // by the group's corner.
                    ScanGenerator inside(groupWidth, groupHeight, width, scanType);
                    for (uint32_t i = 0; i < groupWidth * groupHeight; i++)
                        m_entries.push_back(uint16_t(inside.nextIndex(x0, y0)));
                }
            }
        }
    }
}

const ScanTables& scanTables()
{
    static const ScanTables tables;
    return tables;
}
