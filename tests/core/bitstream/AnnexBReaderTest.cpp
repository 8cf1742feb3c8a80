/*
 * Checks AnnexBReader's splitting of a byte stream into NAL unit payloads, with their start code,
 * leading and trailing byte counts and end flag. A byte-at-a-time reference splitter defines the
 * expected units and the stream position before each. The tests compare the reader against it and
 * against hand-written cases, reading from memory, from a seekable istringstream and from a pipe
 * that refills one byte at a time, over many block sizes. They also check that repositioning three
 * bytes before a reported position reads that unit again.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dec/AnnexBReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One result of nextNalUnit: the payload, its byte counts and whether the call reported the end of
// the stream.
struct Unit {
    Bytes payload;
    ByteStreamStats stats;
    bool ended;
};

// Block sizes for the stream source: every split of start codes and
// payloads across reads, and the default.
const size_t kBlocks[] = { 1, 2, 3, 4, 5, 7, 16384 };

// Reads units until nextNalUnit returns true, so the last entry is the one that hit the end,
// possibly with an empty payload; an empty stream yields one empty unit.
std::vector<Unit> split(const Bytes& stream, size_t block = 16384)
{
    std::istringstream input(std::string(stream.begin(), stream.end()));
    AnnexBReader reader(input, block);
    std::vector<Unit> units;
    bool ended = false;
    while (!ended) {
        Unit unit;
        // The call's return value is the end flag, stored both in the unit and for the loop test.
        ended = unit.ended = reader.nextNalUnit(unit.payload, unit.stats);
        units.push_back(unit);
    }
    return units;
}

// A stream that cannot seek (as a pipe), handing out one byte per refill.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

protected:
    // Each refill exposes a single byte through the get area, so the reader's reads keep crossing
    // refills. No seek functions are overridden, so seeking and tellg fail as they would on a
    // pipe.
    int_type underflow() override
    {
        if (m_next >= m_bytes.size())
            return traits_type::eof();
        m_byte = char(m_bytes[m_next++]);
        setg(&m_byte, &m_byte, &m_byte + 1);
        return traits_type::to_int_type(m_byte);
    }

private:
    // Refers to the caller's bytes, which must outlive the buffer.
    const Bytes& m_bytes;
    size_t m_next = 0;
    char m_byte = 0;
};

struct RefUnit {
    Unit unit;
    int64_t positionBefore; // stream position before the unit is read
};

// Byte-at-a-time splitting: leading bytes up to a start code (00 00 01, or
// 00 00 00 01 counting one zero byte), the payload up to 00 00 0x with
// x <= 2 or the end, then trailing bytes up to the next start code.
std::vector<RefUnit> referenceSplit(const Bytes& b)
{
    const size_t n = b.size();
    // Returns the start code length at p: 3 for 00 00 01, 4 for 00 00 00 01, otherwise 0.
    auto startCode = [&](size_t p) -> size_t {
        if (p + 3 <= n && b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 1)
            return 3;
        if (p + 4 <= n && b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 0 && b[p + 3] == 1)
            return 4;
        return 0;
    };
    std::vector<RefUnit> units;
    size_t i = 0;
    int64_t position = 0;
    for (;;) {
        RefUnit ref { {}, position };
        Unit& u = ref.unit;
        // Counts as the last unit until a following start code is found.
        u.ended = true;
        // Every byte before the first start code is counted as leading, zero or not, so {7, 0, 0,
        // 2, 9} gives 5.
        while (i < n && !startCode(i)) {
            i++;
            u.stats.leadingZeroBytes++;
        }
        if (i < n) {
            const size_t length = startCode(i);
            // A four-byte start code counts as one zero byte plus the three-byte code, so
            // startCodeBytes is 3 either way.
            u.stats.zeroBytes = length == 4 ? 1 : 0;
            u.stats.startCodeBytes = 3;
            i += length;
            // The payload ends before 00 00 00, 00 00 01 or 00 00 02, or at the end of the stream;
            // 00 00 03 stays inside it, and fewer than three bytes left also stay in it.
            while (i < n && !(i + 3 <= n && b[i] == 0 && b[i + 1] == 0 && b[i + 2] <= 2))
                u.payload.push_back(b[i++]);
            u.stats.payloadBytes = uint32_t(u.payload.size());
            if (i < n) {
                // Every byte between the payload and the next start code counts as trailing.
                while (i < n && !startCode(i)) {
                    i++;
                    u.stats.trailingZeroBytes++;
                }
                if (i < n) {
                    u.ended = false;
                    // The next unit's position is its first payload byte, just past the start
                    // code. In the test stream, the 00 00 00 01 at index 11 gives 15.
                    position = int64_t(i + startCode(i));
                }
            }
        }
        units.push_back(ref);
        // A unit with no following start code ends the list, even when its payload is empty.
        if (u.ended)
            return units;
    }
}

void expectSameUnit(const Unit& got, const Unit& expected, const std::string& where)
{
    EXPECT_EQ(got.ended, expected.ended) << where;
    EXPECT_EQ(got.payload, expected.payload) << where;
    EXPECT_EQ(got.stats.leadingZeroBytes, expected.stats.leadingZeroBytes) << where;
    EXPECT_EQ(got.stats.zeroBytes, expected.stats.zeroBytes) << where;
    EXPECT_EQ(got.stats.startCodeBytes, expected.stats.startCodeBytes) << where;
    EXPECT_EQ(got.stats.payloadBytes, expected.stats.payloadBytes) << where;
    EXPECT_EQ(got.stats.trailingZeroBytes, expected.stats.trailingZeroBytes) << where;
}

// The first unit's 00 00 00 01 counts as one zero byte plus a three-byte code, and only the last
// unit reports the end.
TEST(AnnexBReader, SplitsAtThreeAndFourByteStartCodes)
{
    const auto units
        = split({ 0, 0, 0, 1, 0x40, 0x01, 0xAA, 0, 0, 1, 0x42, 0x01, 0, 0, 0, 1, 0x26, 0x01, 0x7F });
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].payload, (Bytes { 0x40, 0x01, 0xAA }));
    EXPECT_EQ(units[0].stats.zeroBytes, 1u);
    EXPECT_EQ(units[0].stats.leadingZeroBytes, 0u);
    EXPECT_EQ(units[0].stats.startCodeBytes, 3u);
    EXPECT_FALSE(units[0].ended);
    EXPECT_EQ(units[1].payload, (Bytes { 0x42, 0x01 }));
    EXPECT_EQ(units[1].stats.zeroBytes, 0u);
    EXPECT_EQ(units[2].payload, (Bytes { 0x26, 0x01, 0x7F }));
    EXPECT_EQ(units[2].stats.zeroBytes, 1u);
    EXPECT_EQ(units[2].stats.payloadBytes, 3u);
    EXPECT_TRUE(units[2].ended);
}

TEST(AnnexBReader, CountsLeadingAndTrailingZeros)
{
    // Two extra zeros before each four-byte start code.
    const auto units = split({ 0, 0, 0, 0, 0, 1, 0x40, 0x01, 0, 0, 0, 0, 0, 1, 0x42 });
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].stats.leadingZeroBytes, 2u);
    EXPECT_EQ(units[0].stats.zeroBytes, 1u);
    EXPECT_EQ(units[0].payload, (Bytes { 0x40, 0x01 }));
    EXPECT_EQ(units[0].stats.trailingZeroBytes, 2u);
    EXPECT_EQ(units[1].stats.zeroBytes, 1u);
    EXPECT_EQ(units[1].payload, (Bytes { 0x42 }));
}

TEST(AnnexBReader, EdgeStreams)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> payloads;
    };
    // Each case lists the payloads of successive calls. A stream without a start code still yields
    // one empty unit. A start code at the very end yields a final empty one. Two zeros at the end
    // stay in the payload, because no three bytes remain to form 00 00 0x.
    const Case cases[] = {
        { "empty file", {}, { {} } },
        { "garbage without start code", { 7, 0, 0, 2, 9 }, { {} } },
        { "ends inside a start code", { 0, 0, 1, 0x40, 0x01, 0, 0 }, { { 0x40, 0x01, 0, 0 } } },
        { "start code at the very end", { 0, 0, 1, 0x40, 0, 0, 1 }, { { 0x40 }, {} } },
        { "two start codes in a row", { 0, 0, 1, 0, 0, 1, 0x40 }, { {}, { 0x40 } } },
        { "payload keeps 00 00 03", { 0, 0, 1, 0x40, 0, 0, 3, 1 }, { { 0x40, 0, 0, 3, 1 } } },
    };
    for (const Case& c : cases) {
        // Every block size must give the same split, so start codes and endings cut across reads
        // are covered.
        for (size_t block : kBlocks) {
            const auto units = split(c.stream, block);
            ASSERT_EQ(units.size(), c.payloads.size()) << c.name << " block " << block;
            for (size_t i = 0; i < units.size(); i++)
                EXPECT_EQ(units[i].payload, c.payloads[i]) << c.name << " block " << block << " unit " << i;
            EXPECT_TRUE(units.back().ended) << c.name;
        }
    }
}

TEST(AnnexBReader, StreamPositionIsFirstHeaderByteOfNextUnit)
{
    const Bytes stream = { 0, 0, 0, 1, 0x40, 0x01, 0, 0, 1, 0x42, 0x01, 0, 0, 0, 1, 0x44, 0x01 };
    for (size_t block : kBlocks) {
        std::istringstream input(std::string(stream.begin(), stream.end()));
        AnnexBReader reader(input, block);
        std::vector<long long> positions;
        bool ended = false;
        while (!ended) {
            // tellg before each call must stand on the first payload byte of the next unit, or 0
            // before the first, whatever the block size.
            positions.push_back(static_cast<long long>(input.tellg()));
            Bytes payload;
            ByteStreamStats stats;
            ended = reader.nextNalUnit(payload, stats);
        }
        EXPECT_EQ(positions, (std::vector<long long> { 0, 9, 15 })) << "block " << block;

        // Repositioning three bytes before a recorded position re-reads that unit.
        input.clear();
        // The input reached its end, so its flags were cleared before seeking. Index 12 begins a
        // 00 00 01 inside the third unit's start code. clearLookAhead drops bytes buffered from
        // the old position.
        input.seekg(15 - 3);
        reader.clearLookAhead();
        Bytes payload;
        ByteStreamStats stats;
        // True, because the third unit is the last.
        EXPECT_TRUE(reader.nextNalUnit(payload, stats));
        EXPECT_EQ(payload, (Bytes { 0x44, 0x01 })) << "block " << block;
    }
}

// A unit many blocks long between short ones, read with the default block.
TEST(AnnexBReader, LongUnitAcrossManyBlocks)
{
    Bytes stream = { 0, 0, 0, 1, 0x40, 0x01 };
    stream.insert(stream.end(), { 0, 0, 1, 0x26, 0x01 });
    for (size_t i = 0; i < 300000; i++)
        stream.push_back(uint8_t(i % 7 == 1 ? 0 : i % 251 + 3));
    // Four zeros then 00 01: the reference counts two trailing bytes on the middle unit and one
    // zero byte on the last.
    stream.insert(stream.end(), { 0, 0, 0, 0, 0, 1, 0x02, 0x01 });
    const auto units = split(stream);
    const auto expected = referenceSplit(stream);
    ASSERT_EQ(units.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    // 0x26, 0x01 plus the 300000 generated bytes.
    EXPECT_EQ(units[1].payload.size(), 300002u);
    for (size_t i = 0; i < units.size(); i++)
        expectSameUnit(units[i], expected[i].unit, "unit " + std::to_string(i));
}

// Both sources split as the byte-at-a-time reference on edge cases and on
// random bytes rich in zeros, ones and threes: the same payloads, counts,
// end flags and positions, whatever the block size and whether the stream
// can seek.
TEST(AnnexBReader, SourcesMatchByteReference)
{
    std::vector<Bytes> streams = {
        {},
        { 0, 0, 1 },
        { 0, 0, 0, 1 },
        { 0, 0, 0, 0, 0, 0 },
        { 5, 0, 0, 0, 0, 1, 0x40, 1, 0, 0, 2, 7, 7, 0, 0, 1, 0x42, 1 },
        { 0, 0, 1, 0x40, 1, 0, 0, 0, 0, 1, 0x44, 1, 0, 0 },
        { 0, 0, 1, 0x40, 0, 0, 3, 0, 0, 1, 0, 0, 0, 1, 0x26, 0 },
    };
    // A fixed seed makes the random streams the same on every run.
    std::mt19937 random(14);
    // Zero makes up four of the nine entries, so start codes and 00 00 0x endings occur often.
    const uint8_t alphabet[] = { 0, 0, 0, 0, 1, 2, 3, 0x40, 0xFF };
    for (int i = 0; i < 300; i++) {
        // Lengths run from 0 to 199, so empty streams are included.
        Bytes bytes(random() % 200);
        for (uint8_t& b : bytes)
            b = alphabet[random() % sizeof(alphabet)];
        streams.push_back(bytes);
    }
    for (size_t s = 0; s < streams.size(); s++) {
        const Bytes& stream = streams[s];
        const auto expected = referenceSplit(stream);
        const std::string name = "stream " + std::to_string(s);

        // The in-memory reader reports its own position, which must equal the reference's
        // positionBefore before each call.
        AnnexBReader inMemory(stream.data(), stream.size());
        for (size_t unit = 0; unit < expected.size(); unit++) {
            const std::string where = name + " in memory, unit " + std::to_string(unit);
            ASSERT_EQ(inMemory.position(), expected[unit].positionBefore) << where;
            Unit got;
            got.ended = inMemory.nextNalUnit(got.payload, got.stats);
            expectSameUnit(got, expected[unit].unit, where);
        }
        // After the last unit it must report the end.
        EXPECT_TRUE(inMemory.ended()) << name;

        for (size_t block : kBlocks) {
            for (bool canSeek : { true, false }) {
                std::istringstream seekable(std::string(stream.begin(), stream.end()));
                PipeBuffer pipe(stream);
                std::istream piped(&pipe);
                std::istream& input = canSeek ? static_cast<std::istream&>(seekable) : piped;
                AnnexBReader reader(input, block);
                for (size_t unit = 0; unit < expected.size(); unit++) {
                    const std::string where = name + " block " + std::to_string(block)
                        + (canSeek ? "" : " piped") + ", unit " + std::to_string(unit);
                    // Only the seekable stream is checked with tellg; the pipe's position cannot
                    // be read.
                    if (canSeek) {
                        ASSERT_EQ(int64_t(input.tellg()), expected[unit].positionBefore) << where;
                    }
                    Unit got;
                    got.ended = reader.nextNalUnit(got.payload, got.stats);
                    expectSameUnit(got, expected[unit].unit, where);
                    // Stops at the first wrong end flag, since later reference units would no
                    // longer line up with the reader's calls.
                    if (got.ended != expected[unit].unit.ended)
                        break;
                }
                // Either source must have been read past its end, which leaves the input failed.
                EXPECT_TRUE(input.fail()) << name;
            }
        }
    }

    // Seeking three bytes before a reported position re-reads that unit.
    const Bytes stream = { 0, 0, 0, 1, 0x40, 0x01, 0, 0, 1, 0x42, 0x01, 0, 0, 0, 1, 0x44, 0x01 };
    AnnexBReader reader(stream.data(), stream.size());
    Bytes payload;
    ByteStreamStats stats;
    reader.nextNalUnit(payload, stats);
    reader.nextNalUnit(payload, stats);
    // Two units read from memory leave the position at 15, the third unit's first payload byte.
    ASSERT_EQ(reader.position(), 15);
    // Index 12 holds the last three bytes of the 00 00 00 01, which still form a start code.
    reader.seek(15 - 3);
    payload.clear();
    EXPECT_TRUE(reader.nextNalUnit(payload, stats));
    EXPECT_EQ(payload, (Bytes { 0x44, 0x01 }));
}

} // namespace
