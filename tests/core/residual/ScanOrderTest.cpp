/*
 * Checks the scan tables from scanTables() against orders built in this test. The 4x4 and 8x8
 * diagonal orders are compared with tabulated coordinates. Every size from 1x1 to 32x32 and every
 * scan type is compared with referenceScan, both as a whole block and grouped into sub-blocks of
 * at most 4x4.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/ScanOrder.h"

namespace {

// Reference orders from the scan rules: anti-diagonals from bottom-left to
// top-right, rows, columns; positions outside the block skipped.
std::vector<uint16_t> referenceScan(int width, int height, int scanType)
{
    std::vector<uint16_t> order;
    if (scanType == SCAN_DIAG) {
        // Anti-diagonal d holds the positions with x + y == d. y counts down from d, so each
        // diagonal runs bottom-left to top-right, and the test drops any x = d - y or y outside
        // the block. For 2x2 the order is 0, then 2 and 1, then 3.
        for (int d = 0; d < width + height - 1; d++)
            for (int y = d; y >= 0; y--)
                if (d - y < width && y < height)
                    order.push_back(uint16_t(y * width + d - y));
    } else if (scanType == SCAN_HOR) {
        for (int i = 0; i < width * height; i++)
            order.push_back(uint16_t(i));
    } else {
        // Any type other than diagonal and horizontal gets the column order, top to bottom in each
        // column.
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                order.push_back(uint16_t(y * width + x));
    }
    return order;
}

TEST(ScanOrder, DiagonalCheckValues)
{
    // 4x4 and 8x8 up-right diagonal orders as tabulated, (x, y) pairs.
    const int x4[] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 1, 2, 3, 2, 3, 3};
    const int y4[] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 3, 2, 3};
    // The arguments are log2 width and height, so (2, 2) is the 4x4 table. Entry 1 is (0, 1),
    // which is position 4.
    const uint16_t* s4 = scanTables().ungrouped(2, 2, SCAN_DIAG);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(s4[i], y4[i] * 4 + x4[i]) << i;
    const int x8[] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3,
                      4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 4, 5, 6, 7, 5, 6, 7, 6, 7, 7};
    const int y8[] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0, 4, 3, 2, 1, 0, 5, 4, 3, 2, 1, 0, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4,
                      3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 7, 6, 5, 4, 7, 6, 5, 7, 6, 7};
    const uint16_t* s8 = scanTables().ungrouped(3, 3, SCAN_DIAG);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(s8[i], y8[i] * 8 + x8[i]) << i;
}

TEST(ScanOrder, UngroupedAndGroupedScansOfEverySize)
{
    for (int log2W = 0; log2W <= 5; log2W++)
        for (int log2H = 0; log2H <= 5; log2H++)
            for (int type = 0; type < NUM_SCAN_TYPES; type++) {
                const int w = 1 << log2W, h = 1 << log2H;
                const std::vector<uint16_t> ref = referenceScan(w, h, type);
                const uint16_t* whole = scanTables().ungrouped(log2W, log2H, type);
                ASSERT_EQ(std::vector<uint16_t>(whole, whole + w * h), ref) << w << "x" << h << " type " << type;

                // Grouped: groups in the scan order of the group grid, each
                // group's positions in the scan order of the group.
                const int gw = std::min(4, w), gh = std::min(4, h);
                std::vector<uint16_t> expected;
                // The group grid is w / gw by h / gh groups. Each group index gives the group's
                // top-left sample. For 8x8 the grid is 2x2; g = 2 is column 0, row 1, so x0 = 0
                // and y0 = 4, and its first position is 32.
                for (uint16_t g : referenceScan(w / gw, h / gh, type)) {
                    const int x0 = (g % (w / gw)) * gw, y0 = (g / (w / gw)) * gh;
                    for (uint16_t p : referenceScan(gw, gh, type))
                        expected.push_back(uint16_t((y0 + p / gw) * w + x0 + p % gw));
                }
                const uint16_t* grouped = scanTables().grouped(log2W, log2H, type);
                ASSERT_EQ(std::vector<uint16_t>(grouped, grouped + w * h), expected)
                    << w << "x" << h << " type " << type;
            }
}

} // namespace
