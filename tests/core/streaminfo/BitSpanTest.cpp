// Stored spans of elements across emulation prevention bytes, on a hand-made
// unit: header 40 01, then 00 00 03 01 80 (03 at byte 4).

#include <gtest/gtest.h>

#include "streaminfo/BitSpan.h"

namespace {

TEST(BitSpan, ElementsAcrossEmulationPrevention)
{
    const std::vector<uint8_t> stored = { 0x40, 0x01, 0x00, 0x00, 0x03, 0x01, 0x80 };
    // The 03 at stored byte 4 follows two zero bytes, so it is the only emulation prevention byte.
    const std::vector<uint32_t> epb = emulationPreventionPositions(stored);
    ASSERT_EQ(epb, std::vector<uint32_t>({ 4 }));
    // RBSP bit 40 (byte 5 of the RBSP) is stored bit 48.
    EXPECT_EQ(rbspToEscapedBit(40, epb), 48u);
    // Bits before the escaped byte keep their position.
    EXPECT_EQ(rbspToEscapedBit(31, epb), 31u);

    SyntaxRecord record;
    record.append("before", 0, { 16, 8, SyntaxCoding::Fixed });
    // RBSP bits 24 to 40 cross stored bytes 3 to 5 with byte 4 skipped, so the stored span is 24
    // to 48 even though the element has 16 bits.
    record.append("across", 1, { 24, 16, SyntaxCoding::Fixed }); // 00 | 03 skipped | 01
    // This row has no bits, so it becomes row 2, and the hits below never return it.
    record.append("marker", SyntaxRecord::kNoValue);
    record.append("after", 1, { 48, 1, SyntaxCoding::Fixed });
    struct Case {
        size_t row;
        uint32_t begin, end;
    };
    for (const Case& c : { Case { 0, 16, 24 }, Case { 1, 24, 48 }, Case { 3, 48, 49 } }) {
        const StoredSpan span = storedSpan(record.bits(c.row), epb);
        EXPECT_EQ(span.begin, c.begin) << c.row;
        EXPECT_EQ(span.end, c.end) << c.row;
    }
    struct Hit {
        uint32_t bit;
        int row;
    };
    // Bits 15 and 49 fall outside every row, so they give -1. Bit 35 lies inside the skipped 03
    // byte but still belongs to row 1's span.
    for (const Hit& h : { Hit { 15, -1 }, Hit { 16, 0 }, Hit { 24, 1 }, Hit { 35, 1 }, Hit { 47, 1 },
             Hit { 48, 3 }, Hit { 49, -1 } })
        EXPECT_EQ(rowAtStoredBit(record, h.bit, epb), h.row) << h.bit;
}

} // namespace
