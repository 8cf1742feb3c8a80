/*
 * Checks the bit reader and the Exp-Golomb and RBSP-trailing readers built on it. Each case loads
 * bytes into a TComInputBitstream through reader and reads or peeks most-significant bit first,
 * then compares the values and the position counters. The SyntaxElementParser cases attach the
 * parser to that stream with setBitstream, so the parser's position is the stream's position.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dec/SyntaxElementParser.h"
#include "dec/TComInputBitstream.h"

namespace {

// Takes the vector by value and moves it into the payload, so each case gets a fresh stream that
// starts at bit zero.
TComInputBitstream reader(std::vector<uint8_t> bytes)
{
    TComInputBitstream bitstream;
    bitstream.payload() = std::move(bytes);
    return bitstream;
}

TEST(TComInputBitstream, ReadsAcrossByteBoundaries)
{
    auto bs = reader({0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x7E});
    EXPECT_EQ(bs.readBits(3), 0x5u);          // 101
    EXPECT_EQ(bs.readBits(32), 0x29E7F804u);  // 0 0101 0011 1100 1111 1111 0000 0000 100
    EXPECT_EQ(bs.bytePosition(), 5u);         // four bytes loaded after the first
    // The stream holds 48 bits and 35 have been read, which leaves 13; the next boundary is at bit
    // 40, which is 5 bits away.
    EXPECT_EQ(bs.bitsLeft(), 13u);
    EXPECT_EQ(bs.bitsToByteBoundary(), 5u);
    // The low five bits of 0x81, 00001.
    EXPECT_EQ(bs.readBits(5), 0x01u);
    EXPECT_EQ(bs.readBits(8), 0x7Eu);
    EXPECT_EQ(bs.bitsLeft(), 0u);
    EXPECT_EQ(bs.bitsRead(), 48u);
}

TEST(TComInputBitstream, PeekKeepsPositionAndZeroFillsTheEnd)
{
    auto bs = reader({0xFF, 0xB8});
    // Eleven bits are all of 0xFF and the top three bits of 0xB8 (101), which leaves 11000.
    bs.readBits(11);
    EXPECT_EQ(bs.bitsLeft(), 5u);
    EXPECT_EQ(bs.peekBits(8), 0xC0u); // 11000 then three zero bits
    EXPECT_EQ(bs.bitsLeft(), 5u);
    EXPECT_EQ(bs.bitsRead(), 19u);    // peeks count
    // The read returns the same five bits the peek saw, so the peek did not advance.
    EXPECT_EQ(bs.readBits(5), 0x18u);
}

TEST(TComInputBitstream, ReadsPastTheEndAsZeros)
{
    auto bs = reader({0x80});
    EXPECT_EQ(bs.readBits(1), 1u);
    // Reads beyond the payload return zero, and bitsLeft stays at zero instead of wrapping.
    EXPECT_EQ(bs.readBits(32), 0u);
    EXPECT_EQ(bs.readBits(32), 0u);
    EXPECT_EQ(bs.bitsLeft(), 0u);
    auto empty = reader({});
    EXPECT_EQ(empty.readBits(17), 0u);
    EXPECT_EQ(empty.bitsLeft(), 0u);
}

TEST(TComInputBitstream, AlignmentReads)
{
    auto bs = reader({0xFF, 0xFF});
    bs.readBits(3);
    EXPECT_EQ(bs.skipToByteBoundary(), 5u);
    // On a boundary, skipToByteBoundary consumes nothing.
    EXPECT_EQ(bs.skipToByteBoundary(), 0u);
    bs.readBits(2);
    EXPECT_EQ(bs.readAlignment(), 6u); // stop bit plus five
    EXPECT_EQ(bs.bitsLeft(), 0u);
    auto aligned = reader({0x80, 0x00});
    // Unlike skipToByteBoundary, readAlignment still consumes a whole byte when it starts on a
    // boundary.
    EXPECT_EQ(aligned.readAlignment(), 8u); // stop bit then seven held bits
}

TEST(TComInputBitstream, TakeSubstream)
{
    auto bs = reader({0x12, 0x34, 0x56, 0x78});
    std::unique_ptr<TComInputBitstream> sub(bs.takeSubstream(20));
    // Twenty bits are 0x12, 0x34 and the top nibble of 0x56, with the partial last byte filled
    // with zeros; the source advances by the same 20 bits, so 0x6 comes next.
    EXPECT_EQ(sub->payload(), (std::vector<uint8_t>{0x12, 0x34, 0x50}));
    EXPECT_EQ(bs.readBits(4), 0x6u);

    auto unaligned = reader({0x12, 0x34, 0x56});
    unaligned.readBits(4);
    std::unique_ptr<TComInputBitstream> sub2(unaligned.takeSubstream(12));
    // Starting four bits in, the twelve bits are the nibbles 2, 3 and 4, repacked from bit zero as
    // 0x23 0x40.
    EXPECT_EQ(sub2->payload(), (std::vector<uint8_t>{0x23, 0x40}));
    EXPECT_EQ(unaligned.readBits(8), 0x56u);

    // Asking for more than remains: zero padding, nothing read outside.
    auto shortOne = reader({0xAB});
    std::unique_ptr<TComInputBitstream> sub3(shortOne.takeSubstream(32));
    // The substream is sized from the 32 requested bits, which gives four bytes, while the source
    // is only drained to its end.
    EXPECT_EQ(sub3->payload(), (std::vector<uint8_t>{0xAB, 0, 0, 0}));
    EXPECT_EQ(shortOne.bitsLeft(), 0u);
}

struct GolombCase {
    std::vector<uint8_t> bytes;
    uint32_t unsignedValue;
    int32_t signedValue;
};

TEST(SyntaxElementParser, ExpGolomb)
{
    // For 0x01 0x20 the prefix is seven zeros, then comes the 1, then a seven-bit suffix 0010000 =
    // 16, so the value is 2^7 - 1 + 16 = 143.
    const GolombCase cases[] = {
        {{0x80}, 0, 0},
        {{0x40}, 1, 1},
        {{0x60}, 2, -1},
        {{0x20}, 3, 2},
        {{0x28}, 4, -2},
        {{0x01, 0x20}, 143, 72},
        // 31 leading zeros, suffix all ones: the largest 32-bit code.
        {{0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFEu, -2147483647},
    };
    for (const GolombCase& c : cases) {
        auto bs = reader(c.bytes);
        SyntaxElementParser parser;
        parser.setBitstream(&bs);
        EXPECT_EQ(parser.readUnsignedExpGolomb(), c.unsignedValue);
        // Rewinding puts the shared stream back at bit zero, so the signed read decodes the same
        // code; odd codes k map to (k+1)/2 and even codes to -k/2, so 143 gives 72 and 4 gives -2.
        bs.rewind();
        EXPECT_EQ(parser.readSignedExpGolomb(), c.signedValue);
    }
}

TEST(SyntaxElementParser, OverlongAndTruncatedCodesStop)
{
    SyntaxElementParser parser;
    auto zeros = reader(std::vector<uint8_t>(16, 0));
    parser.setBitstream(&zeros);
    // Sixteen zero bytes make a prefix that never ends, so the parser returns 0xFFFFFFFF; the next
    // check requires it to have stopped within 32 bits.
    EXPECT_EQ(parser.readUnsignedExpGolomb(), 0xFFFFFFFFu);
    EXPECT_LE(zeros.bitsRead(), 32u);

    auto truncated = reader({0x00, 0x01});
    parser.setBitstream(&truncated);
    EXPECT_EQ(parser.readUnsignedExpGolomb(), 32767u); // 15 zeros, the 1, then 15 missing bits read as zero
    auto empty = reader({});
    parser.setBitstream(&empty);
    // An empty stream reads as endless zeros, so it takes the same overlong path.
    EXPECT_EQ(parser.readUnsignedExpGolomb(), 0xFFFFFFFFu);
}

TEST(SyntaxElementParser, MoreRbspData)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t skip;
        bool expected;
    };
    const Case cases[] = {
        {{0x80}, 0, false},         // only the stop bit
        {{0xC0}, 0, true},          // one data bit before the stop bit
        {{0x55, 0x80}, 0, true},    // more than eight bits left
        {{0x55, 0x80}, 8, false},
        {{0x55, 0xA0}, 8, true},
        {{0x00}, 0, false},         // no stop bit at all
    };
    for (const Case& c : cases) {
        auto bs = reader(c.bytes);
        // Skipping first shows that only bits after the current position count. With 0x55
        // consumed, 0x80 leaves only the stop bit, while 0xA0 (10100000) still has a 1 before its
        // last 1.
        bs.readBits(c.skip);
        SyntaxElementParser parser;
        parser.setBitstream(&bs);
        EXPECT_EQ(parser.moreRbspData(), c.expected);
    }
}

} // namespace
