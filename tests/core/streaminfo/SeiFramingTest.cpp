// The SEI framing record on a hand-made prefix SEI unit:
//   4E 01 | 90 04 03E8 0190 | FF 2D 02 AB CD | 80
// a content light level message (MaxCLL 1000, MaxFALL 400), then payload
// type 255 + 45 = 300 with two payload bytes.

#include <gtest/gtest.h>

#include "streaminfo/UnitSyntax.h"

namespace {

TEST(SeiFraming, RowsAndLightLevels)
{
    InputNALUnit nal;
    // The two-byte header is followed by 0x90, payload type 144 (content light level), and then a
    // payload size of 4 bytes.
    nal.bitstream.payload()
        = { 0x4E, 0x01, 0x90, 0x04, 0x03, 0xE8, 0x01, 0x90, 0xFF, 0x2D, 0x02, 0xAB, 0xCD, 0x80 };
    parseNalUnit(nal);
    UnitSyntaxReader reader;
    const UnitSyntax syntax = reader.read(nal);
    struct Row {
        const char* name;
        uint32_t value, offset, length;
    };
    // Offsets count bits from the start of the unit, header included, so the first payload type
    // byte sits at bit 16. Each sei_message() row is a marker with no bits.
    const Row expected[] = {
        { "sei_message()", SyntaxRecord::kNoValue, 0, 0 },
        { "_last_payload_type_byte", 144, 16, 8 },
        { "_last_payload_size_byte", 4, 24, 8 },
        { "_max_content_light_level", 1000, 32, 16 },
        { "_max_pic_average_light_level", 400, 48, 16 },
        { "sei_message()", SyntaxRecord::kNoValue, 0, 0 },
        { "_ff_byte", 255, 64, 8 },
        { "_last_payload_type_byte", 45, 72, 8 },
        { "_last_payload_size_byte", 2, 80, 8 },
        { "_sei_payload_bytes", 2, 88, 16 },
    };
    const SyntaxRecord& record = syntax.record;
    ASSERT_EQ(record.size(), std::size(expected));
    for (size_t i = 0; i < record.size(); i++) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(record.name(i), expected[i].name);
        EXPECT_EQ(record.value(i), expected[i].value);
        EXPECT_EQ(record.bits(i).offset, expected[i].offset);
        EXPECT_EQ(record.bits(i).length, expected[i].length);
    }
    // The light levels come from the first message's two 16-bit fields.
    EXPECT_EQ(syntax.contentLightLevels, std::vector<uint32_t>({ 1000, 400 }));
    ASSERT_EQ(syntax.sei.size(), 2u);
    EXPECT_EQ(syntax.sei[1].payloadType, 300u);
}

} // namespace
