// zentrave-cli check and the errors of stats --json: a clean stream gives the
// "ok" verdict and status 0; a stream with damaged slice data gives located
// error records (offset and index of the damaged unit, its POC) and status 1.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Corpus.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// ld_p_weightp.bin with random bytes over the back half of the slice data
// of its first TRAIL_R unit (POC 1); position receives the offset of that
// unit's header byte, index its index among the NAL units.
std::string damagedStream(size_t& position, int& index)
{
    std::string bytes = readFile(std::string(ZENTRAVE_STREAMS) + "/ld_p_weightp.bin");
    const size_t trail = bytes.find(std::string("\0\0\1\2\1", 5));
    const size_t next = bytes.find(std::string("\0\0\1", 3), trail + 4);
    if (trail == std::string::npos || next == std::string::npos)
        return std::string();
    for (size_t i = (trail + next) / 2; i + 4 < next; i++)
        bytes[i] = char(0x5a + i % 7);
    position = trail + 3;
    index = 0;
    for (size_t at = bytes.find(std::string("\0\0\1", 3)); at < trail;
         at = bytes.find(std::string("\0\0\1", 3), at + 3))
        index++;
    const std::string path = ::testing::TempDir() + "check_damaged.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(CheckCommand, CleanStreamHasTheOkVerdict)
{
    const CommandResult run = runCli({ "check", std::string(ZENTRAVE_STREAMS) + "/ra_main.bin", "--verify" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "verdict: ok, 17 output pictures\n");
}

TEST(CheckCommand, DamagedSliceDataGivesLocatedErrors)
{
    size_t position = 0;
    int index = 0;
    const std::string path = damagedStream(position, index);
    ASSERT_FALSE(path.empty());

    const CommandResult check = runCli({ "check", path, "--threads", "1" });
    EXPECT_EQ(check.status, 1);
    const std::string where
        = "error: offset " + std::to_string(position) + ", NAL " + std::to_string(index) + ", POC 1, CTU ";
    EXPECT_EQ(check.output.rfind(where, 0), 0u) << check.output;
    EXPECT_NE(check.output.find("\nverdict: "), std::string::npos);
    EXPECT_NE(check.output.find(" errors in "), std::string::npos);
    // More threads find the same errors, listed in the same order.
    for (const char* threads : { "2", "3" }) {
        const CommandResult threaded = runCli({ "check", path, "--threads", threads });
        EXPECT_EQ(threaded.status, 1) << threads;
        EXPECT_EQ(threaded.output, check.output) << threads;
    }

    const CommandResult stats = runCli({ "stats", path, "--json" });
    EXPECT_EQ(stats.status, 1);
    const nlohmann::json document = nlohmann::json::parse(stats.output);
    ASSERT_FALSE(document["errors"].empty());
    const nlohmann::json& first = document["errors"][0];
    EXPECT_EQ(first["severity"], "error");
    EXPECT_EQ(first["offset"], position);
    EXPECT_EQ(first["nal"], index);
    EXPECT_EQ(first["poc"], 1);
    std::remove(path.c_str());
}
