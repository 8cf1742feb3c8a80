/*
 * Checks convertToRbsp and parseNalUnit. convertToRbsp rewrites the buffer in place and removes
 * each 03 that follows two zero bytes. It records the input index of every removed byte in the
 * bitstream's epbPositions, and for VCL units it also drops trailing zero bytes and returns how
 * many it dropped. parseNalUnit runs the same conversion on its own payload, then reads the
 * two-byte header.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dec/NALUnit.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ConvertToRbsp, RemovesEmulationPreventionBytes)
{
    struct Case {
        const char* name;
        Bytes input;
        bool vcl;
        Bytes output;
        std::vector<uint32_t> positions;
    };
    // Positions are input indices: in "zero run restarts after removal" the bytes removed are at
    // input 2 and 5, and the zero count starts again after each removal.
    const Case cases[] = {
        {"00 00 03 01", {0x40, 0, 0, 3, 1}, false, {0x40, 0, 0, 1}, {3}},
        {"03 at the very end", {0, 0, 3}, false, {0, 0}, {2}},
        {"03 after one zero is kept", {0, 3, 0, 0, 3, 0}, false, {0, 3, 0, 0, 0}, {4}},
        {"03 after three zeros is kept", {0, 0, 0, 3, 2}, false, {0, 0, 0, 3, 2}, {}},
        {"byte after a removed 03 is copied", {0, 0, 3, 3, 0, 0, 3, 0}, false, {0, 0, 3, 0, 0, 0}, {2, 6}},
        {"zero run restarts after removal", {0, 0, 3, 0, 0, 3, 1}, false, {0, 0, 0, 0, 1}, {2, 5}},
        {"non-VCL keeps trailing zeros", {0x40, 1, 0, 0}, false, {0x40, 1, 0, 0}, {}},
        {"VCL loses trailing zeros", {0x26, 1, 0xAB, 0, 0, 0, 0}, true, {0x26, 1, 0xAB}, {}},
        {"VCL of zeros only", {0, 0}, true, {}, {}},
    };
    for (const Case& c : cases) {
        TComInputBitstream bitstream;
        Bytes buffer = c.input;
        convertToRbsp(buffer, bitstream, c.vcl);
        EXPECT_EQ(buffer, c.output) << c.name;
        EXPECT_EQ(bitstream.epbPositions(), c.positions) << c.name;
    }
}

TEST(ConvertToRbsp, CountsCabacZeroWords)
{
    TComInputBitstream bitstream;
    Bytes buffer = {0x26, 0x01, 0x80, 0, 0, 0, 0};
    EXPECT_EQ(convertToRbsp(buffer, bitstream, true), 4u);
    EXPECT_EQ(buffer, (Bytes {0x26, 0x01, 0x80}));
    InputNALUnit nal;
    nal.bitstream.payload() = {0x26, 0x01, 0x80, 0, 0, 0, 0};
    parseNalUnit(nal);
    // The four zero bytes make two cabac_zero_word values of two bytes each.
    EXPECT_EQ(nal.cabacZeroWords, 2u);
}

TEST(ParseNalUnit, ReadsHeaderAfterConversion)
{
    InputNALUnit nal;
    // IDR_W_RADL (19), layer 0, nuh_temporal_id_plus1 = 1.
    nal.bitstream.payload() = {0x26, 0x01, 0, 0, 3, 1};
    parseNalUnit(nal);
    // 0x26 0x01 splits into a forbidden bit of 0, a type of 0x26 >> 1 = 19, six layer bits of 0,
    // and a temporal-id-plus-one of 1.
    EXPECT_EQ(nal.nalUnitType, 19u);
    EXPECT_EQ(nal.layerId, 0u);
    EXPECT_EQ(nal.temporalId, 0u);
    EXPECT_EQ(nal.bitstream.payload(), (Bytes{0x26, 0x01, 0, 0, 1}));
    // The header bytes are consumed, so the next read starts at the first byte after the header.
    EXPECT_EQ(nal.bitstream.readBits(8), 0u);

    InputNALUnit odd;
    // Layer 63, TemporalId from a coded zero wraps to 4294967295.
    odd.bitstream.payload() = {0x41, 0xF8};
    parseNalUnit(odd);
    // 0x41 0xF8 gives a type of 0x41 >> 1 = 32 and a layer of (1 << 5) | (0xF8 >> 3) = 63. Its
    // temporal-id-plus-one field is 0, which the unsigned subtraction turns into 4294967295.
    EXPECT_EQ(odd.nalUnitType, 32u);
    EXPECT_EQ(odd.layerId, 63u);
    EXPECT_EQ(odd.temporalId, 4294967295u);
}

} // namespace
