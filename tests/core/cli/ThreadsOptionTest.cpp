// --threads of the commands that decode whole streams: on wavefront streams,
// where rows (and, without syntax capture, pictures) run in parallel, two
// and three threads print what one thread prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Corpus.h"

namespace {

std::string corpus(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

} // namespace

TEST(ThreadsOption, CommandsPrintWhatOneThreadPrints)
{
    // A source for compare of the same size and length as wpp_slices.bin: another
    // stream's pictures, so that every PSNR is finite.
    const std::string source = ::testing::TempDir() + "threads_source.y4m";
    ASSERT_EQ(runCli({ "decode", corpus("ra_main.bin"), "-o", source }).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        { "stats", corpus("wpp_slices.bin"), "--json" },
        { "stats", corpus("uhd2160.bin") },
        { "compare", corpus("wpp_slices.bin"), source, "--json" },
        { "check", corpus("wpp_slices.bin"), "--verify" },
    };
    for (const std::vector<std::string>& command : commands) {
        std::vector<std::string> one = command;
        one.insert(one.end(), { "--threads", "1" });
        const CommandResult single = runCli(one);
        EXPECT_EQ(single.status, 0) << command[0] << " " << command[1];
        EXPECT_FALSE(single.output.empty()) << command[0];
        for (const char* threads : { "2", "3" }) {
            std::vector<std::string> many = command;
            many.insert(many.end(), { "--threads", threads });
            const CommandResult parallel = runCli(many);
            EXPECT_EQ(parallel.status, single.status) << command[0] << " " << command[1] << " " << threads;
            EXPECT_EQ(parallel.output, single.output) << command[0] << " " << command[1] << " " << threads;
        }
    }
}
