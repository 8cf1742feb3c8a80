#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dec/AnnexBReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Unit {
    Bytes payload;
    ByteStreamStats stats;
    bool ended;
};

std::vector<Unit> split(const Bytes& stream)
{
    std::istringstream input(std::string(stream.begin(), stream.end()));
    AnnexBReader reader(input);
    std::vector<Unit> units;
    bool ended = false;
    while (!ended) {
        Unit unit;
        ended = unit.ended = reader.nextNalUnit(unit.payload, unit.stats);
        units.push_back(unit);
    }
    return units;
}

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
    const Case cases[] = {
        { "empty file", {}, { {} } },
        { "garbage without start code", { 7, 0, 0, 2, 9 }, { {} } },
        { "ends inside a start code", { 0, 0, 1, 0x40, 0x01, 0, 0 }, { { 0x40, 0x01, 0, 0 } } },
        { "start code at the very end", { 0, 0, 1, 0x40, 0, 0, 1 }, { { 0x40 }, {} } },
        { "two start codes in a row", { 0, 0, 1, 0, 0, 1, 0x40 }, { {}, { 0x40 } } },
        { "payload keeps 00 00 03", { 0, 0, 1, 0x40, 0, 0, 3, 1 }, { { 0x40, 0, 0, 3, 1 } } },
    };
    for (const Case& c : cases) {
        const auto units = split(c.stream);
        ASSERT_EQ(units.size(), c.payloads.size()) << c.name;
        for (size_t i = 0; i < units.size(); i++)
            EXPECT_EQ(units[i].payload, c.payloads[i]) << c.name << " unit " << i;
        EXPECT_TRUE(units.back().ended) << c.name;
    }
}

TEST(AnnexBReader, StreamPositionIsFirstHeaderByteOfNextUnit)
{
    const Bytes stream = { 0, 0, 0, 1, 0x40, 0x01, 0, 0, 1, 0x42, 0x01, 0, 0, 0, 1, 0x44, 0x01 };
    std::istringstream input(std::string(stream.begin(), stream.end()));
    AnnexBReader reader(input);
    std::vector<long long> positions;
    bool ended = false;
    while (!ended) {
        positions.push_back(static_cast<long long>(input.tellg()));
        Bytes payload;
        ByteStreamStats stats;
        ended = reader.nextNalUnit(payload, stats);
    }
    EXPECT_EQ(positions, (std::vector<long long> { 0, 9, 15 }));

    // Repositioning three bytes before a recorded position re-reads that unit.
    input.clear();
    input.seekg(15 - 3);
    reader.clearLookAhead();
    Bytes payload;
    ByteStreamStats stats;
    EXPECT_TRUE(reader.nextNalUnit(payload, stats));
    EXPECT_EQ(payload, (Bytes { 0x44, 0x01 }));
}

// The memory source splits exactly as the stream source: the same payloads,
// counts, end flags and reported positions, on edge cases and random bytes
// rich in zeros, ones and threes.
TEST(AnnexBReader, MemorySourceMatchesStreamSource)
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
    std::mt19937 random(14);
    const uint8_t alphabet[] = { 0, 0, 0, 0, 1, 2, 3, 0x40, 0xFF };
    for (int i = 0; i < 300; i++) {
        Bytes bytes(random() % 200);
        for (uint8_t& b : bytes)
            b = alphabet[random() % sizeof(alphabet)];
        streams.push_back(bytes);
    }
    for (size_t s = 0; s < streams.size(); s++) {
        const Bytes& stream = streams[s];
        std::istringstream input(std::string(stream.begin(), stream.end()));
        AnnexBReader byStream(input);
        AnnexBReader inMemory(stream.data(), stream.size());
        bool ended = false;
        for (int unit = 0; !ended; unit++) {
            ASSERT_EQ(inMemory.position(), static_cast<int64_t>(input.tellg()))
                << "stream " << s << " unit " << unit;
            Bytes expected, got;
            ByteStreamStats expectedStats, gotStats;
            ended = byStream.nextNalUnit(expected, expectedStats);
            ASSERT_EQ(inMemory.nextNalUnit(got, gotStats), ended) << "stream " << s << " unit " << unit;
            EXPECT_EQ(got, expected) << "stream " << s << " unit " << unit;
            EXPECT_EQ(gotStats.leadingZeroBytes, expectedStats.leadingZeroBytes) << "stream " << s;
            EXPECT_EQ(gotStats.zeroBytes, expectedStats.zeroBytes) << "stream " << s;
            EXPECT_EQ(gotStats.startCodeBytes, expectedStats.startCodeBytes) << "stream " << s;
            EXPECT_EQ(gotStats.payloadBytes, expectedStats.payloadBytes) << "stream " << s;
            EXPECT_EQ(gotStats.trailingZeroBytes, expectedStats.trailingZeroBytes) << "stream " << s;
        }
        EXPECT_TRUE(inMemory.ended());
    }

    // Seeking three bytes before a reported position re-reads that unit.
    const Bytes stream = { 0, 0, 0, 1, 0x40, 0x01, 0, 0, 1, 0x42, 0x01, 0, 0, 0, 1, 0x44, 0x01 };
    AnnexBReader reader(stream.data(), stream.size());
    Bytes payload;
    ByteStreamStats stats;
    reader.nextNalUnit(payload, stats);
    reader.nextNalUnit(payload, stats);
    ASSERT_EQ(reader.position(), 15);
    reader.seek(15 - 3);
    payload.clear();
    EXPECT_TRUE(reader.nextNalUnit(payload, stats));
    EXPECT_EQ(payload, (Bytes { 0x44, 0x01 }));
}

} // namespace
