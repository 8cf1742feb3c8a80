// Containers: corpus streams muxed into MP4, Matroska and MPEG-TS by ffmpeg
// (stream copy, no re-encoding) decode through zentrave-cli to the corpus's
// per-picture MD5s; a container without HEVC is refused with one line.
// Skipped when ffmpeg is not installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/Corpus.h"

namespace {

// system returns 0 only when ffmpeg starts and exits with 0; its output is discarded.
bool haveFfmpeg() { return system("ffmpeg -version >/dev/null 2>&1") == 0; }

int shell(const std::string& command)
{
    const int status = system(command.c_str());
    // Gives the command's exit code, or -1 when the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves folder empty, so TearDown removes nothing.
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        char pattern[] = "/tmp/zentrave-containers-XXXXXX";
        // mkdtemp replaces the X characters in place and creates a directory of its own for each
        // test.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        if (!folder.empty())
            shell("rm -rf " + shellQuote(folder));
    }

    // The stream copied into an MP4 (the raw stream gets timestamps there),
    // then from it into Matroska and MPEG-TS. Paths by extension.
    std::vector<std::string> mux(const std::string& name)
    {
        const std::string source = std::string(ZENTRAVE_STREAMS) + "/" + name + ".bin";
        const std::string base = folder + "/" + name;
        std::vector<std::string> files;
        // The raw stream has no timing, so +genpts and -r 25 give it timestamps in the MP4. If
        // that step fails, no files are returned at all.
        if (shell("ffmpeg -v error -y -fflags +genpts -r 25 -i " + shellQuote(source) + " -c copy "
                + shellQuote(base + ".mp4"))
            != 0)
            return files;
        files.push_back(base + ".mp4");
        for (const char* extension : { ".mkv", ".ts" }) {
            // Matroska and MPEG-TS are copied from the MP4, and a failed mux only leaves that file
            // out, so callers check the count.
            if (shell("ffmpeg -v error -y -i " + shellQuote(base + ".mp4") + " -c copy "
                    + shellQuote(base + extension))
                == 0)
                files.push_back(base + extension);
        }
        return files;
    }

    std::string folder;
};

TEST_F(ContainerTest, MuxedCorpusStreamsDecodeToTheirMd5s)
{
    // 8-bit 4:2:0 with B pictures, 10-bit, 4:2:2 10-bit, monochrome.
    for (const char* name : { "ra_main", "main10", "main422_10", "mono8" }) {
        const auto expected = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/" + name + ".md5");
        ASSERT_FALSE(expected.empty()) << name;
        const auto files = mux(name);
        // All three containers, MP4, Matroska and MPEG-TS, must be produced before any decode is
        // judged.
        ASSERT_EQ(files.size(), 3u) << name << ": ffmpeg could not mux it";
        for (const std::string& file : files) {
            const CommandResult result = runCli({ "decode", "--md5", file });
            EXPECT_EQ(result.status, 0) << file;
            // Each container must give the same per-picture MD5 list as the raw stream, in the
            // same order.
            EXPECT_EQ(lines(result.output), expected) << file;
        }
    }
}

TEST_F(ContainerTest, ContainerOnStandardInputIsExtractedToo)
{
    const auto files = mux("ra_main");
    ASSERT_FALSE(files.empty());
    // "-" makes the decoder read the MP4 from standard input, and standard error is discarded.
    const std::string command
        = shellQuote(ZENTRAVE_CLI) + " decode --md5 - <" + shellQuote(files[0]) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // pclose returns 0 only when the decoder exited normally with status 0.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(lines(output), readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/ra_main.md5"));
}

TEST_F(ContainerTest, ContainerWithoutHevcIsRefusedWithOneLine)
{
    const std::string file = folder + "/other.mkv";
    // A one-second test pattern encoded as MPEG-4 Part 2 gives a Matroska file with video but no
    // HEVC track.
    ASSERT_EQ(
        shell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=5 -t 1 -c:v mpeg4 " + shellQuote(file)),
        0);
    const std::string errors = folder + "/errors.txt";
    const int status = shell(
        shellQuote(ZENTRAVE_CLI) + " nals " + shellQuote(file) + " >/dev/null 2>" + shellQuote(errors));
    // Exit status 2 and exactly one line on standard error are expected; that line must name both
    // the missing HEVC track and the codec it found.
    EXPECT_EQ(status, 2);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    const auto message = lines(text.str());
    ASSERT_EQ(message.size(), 1u) << text.str();
    EXPECT_NE(message[0].find("no HEVC track"), std::string::npos) << message[0];
    EXPECT_NE(message[0].find("mpeg4"), std::string::npos) << message[0];
}

} // namespace
