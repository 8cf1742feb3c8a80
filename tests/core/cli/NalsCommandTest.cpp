/*
 * Checks the nals command's listing against the corpus and against the file bytes. parseListing
 * turns each line after the header into a byte position and NAL type. One test compares VCL counts
 * and the parameter sets before the first slice with each stream's encoder options. Another test
 * checks every listed position against the start code and header byte in the file. The last two
 * tests need status 2 for unreadable paths and status 0 for random or bit-flipped input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/Corpus.h"

namespace {

struct NalLine {
    long long position;
    int type;
};

std::vector<NalLine> parseListing(const std::string& output)
{
    std::vector<NalLine> lines;
    std::stringstream stream(output);
    std::string line;
    // The first line is the column header and is dropped; later lines give index, position and
    // type, and any further fields are ignored.
    std::getline(stream, line); // header
    while (std::getline(stream, line)) {
        std::stringstream fields(line);
        int index;
        NalLine nal;
        fields >> index >> nal.position >> nal.type;
        lines.push_back(nal);
    }
    return lines;
}

TEST(NalsCommand, CorpusVclCountsMatchEncoderSettings)
{
    const auto corpus = loadCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const CorpusStream& s : corpus) {
        const CommandResult result = runCli({"nals", s.path});
        ASSERT_EQ(result.status, 0) << s.name;
        const auto nals = parseListing(result.output);
        int vcl = 0, firstVcl = -1, delimiters = 0;
        // Indexed by type - 32, so VPS, SPS and PPS are 32, 33 and 34.
        bool seen[3] = {false, false, false}; // VPS, SPS, PPS before the first slice
        for (const NalLine& nal : nals) {
            // Types below 32 are slices; firstVcl keeps the type of the first one.
            if (nal.type < 32) {
                if (firstVcl < 0)
                    firstVcl = nal.type;
                vcl++;
            } else if (nal.type <= 34 && firstVcl < 0) {
                seen[nal.type - 32] = true;
            }
            // Type 35 is the access unit delimiter, expected once per picture only when the stream
            // was encoded with --aud.
            delimiters += nal.type == 35;
        }
        // One slice unit per slice per picture, with one slice unless the stream's --slices option
        // says otherwise.
        EXPECT_EQ(vcl, s.frames * s.option("--slices", 1)) << s.name;
        // Types 16 to 21 are the IRAP types (BLA, IDR, CRA).
        EXPECT_GE(firstVcl, 16) << s.name << ": the first picture is not IRAP";
        EXPECT_LE(firstVcl, 21) << s.name;
        EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << s.name;
        EXPECT_EQ(delimiters, s.hasOption("--aud") ? s.frames : 0) << s.name;
    }
}

TEST(NalsCommand, PositionsPointAtHeaderBytes)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/ra_main.bin";
    const CommandResult result = runCli({"nals", path});
    ASSERT_EQ(result.status, 0);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto nals = parseListing(result.output);
    ASSERT_GT(nals.size(), 3u);
    // The first entry is expected at offset 0; every later one must sit just after a 00 00 01
    // start code.
    EXPECT_EQ(nals[0].position, 0);
    for (size_t i = 1; i < nals.size(); i++) {
        const long long p = nals[i].position;
        ASSERT_GE(p, 3);
        EXPECT_EQ(bytes.substr(p - 3, 3), std::string("\0\0\1", 3)) << "unit " << i;
        // The type is bits 1 to 6 of the first header byte; for example, 0x40 gives (0x40 >> 1) &
        // 0x3F = 32.
        EXPECT_EQ((uint8_t(bytes[p]) >> 1) & 0x3F, nals[i].type) << "unit " << i;
    }
}

TEST(NalsCommand, UnreadableFileIsAnError)
{
    EXPECT_EQ(runCli({"nals", "/nonexistent/stream.bin"}).status, 2);
    EXPECT_EQ(runCli({"nals", "/"}).status, 2);
    EXPECT_EQ(runCli({"nals"}).status, 2);
}

TEST(NalsCommand, MalformedInputNeverCrashes)
{
    // A fixed seed makes the rounds repeat. Rounds 0 to 3 are up to 4095 random bytes, about a
    // quarter of them zero so that start codes turn up. Rounds 4 to 11 take a random prefix of a
    // real stream with up to 50 single-bit flips.
    std::mt19937 random(1234);
    const std::string path = testing::TempDir() + "zentrave_nals_fuzz.bin";
    std::ifstream source(std::string(ZENTRAVE_STREAMS) + "/wpp_slices.bin", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());

    for (int round = 0; round < 12; round++) {
        std::string bytes;
        if (round < 4) {
            bytes.resize(random() % 4096);
            for (char& c : bytes)
                c = char(random() % 4 == 0 ? 0 : random());
        } else {
            bytes = original.substr(0, random() % original.size());
            for (int flips = 0; flips < 50 && !bytes.empty(); flips++)
                bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        // Damaged input must still give a listing and status 0, unlike an unreadable path.
        EXPECT_EQ(runCli({"nals", path}).status, 0) << "round " << round;
    }
    std::remove(path.c_str());
}

} // namespace
