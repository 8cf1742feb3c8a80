// The command line of zentrave-cli: argument lists against exit status and
// the form of the output, standard input and output, picture ranges and the
// generated bash completion.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "common/MD5.h"
#include "support/Corpus.h"

namespace {

// The stream most tests run against; the range test relies on it giving 17 output pictures, POC 0
// to 16 in order.
const std::string kStream = std::string(ZENTRAVE_STREAMS) + "/ra_main.bin";

// One shell run: the exit status, the standard output, and the standard error read back from a
// temporary file.
struct CliRun {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string readFile(const std::string& path)
{
    // Binary mode and a whole-buffer copy keep every byte as it is, so decoded picture data can be
    // compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command line, capturing both streams.
CliRun runShell(const std::string& commandLine)
{
    char errorPath[] = "/tmp/zentrave-cli-errors-XXXXXX";
    // mkstemp fills in the six X characters and creates the file; the descriptor is closed at
    // once, because only the path is needed as the target of the shell's standard error
    // redirection.
    const int fd = mkstemp(errorPath);
    if (fd >= 0)
        close(fd);
    const CommandResult result = runShellCommand(commandLine + " 2>" + shellQuote(errorPath));
    CliRun run;
    run.status = result.status;
    run.output = result.output;
    // The error file is read only after the command has finished, then deleted so repeated runs
    // leave nothing behind.
    run.errors = readFile(errorPath);
    remove(errorPath);
    return run;
}

// zentrave-cli with the arguments; input, when given, is a file fed to the standard input.
CliRun runCommand(const std::vector<std::string>& args, const std::string& input = "")
{
    // Each argument is quoted on its own, so a path or word with spaces still reaches the program
    // as one argument.
    std::string line = shellQuote(ZENTRAVE_CLI);
    for (const std::string& arg : args)
        line += " " + shellQuote(arg);
    // With no input file there is no redirection, and the program inherits the test's own standard
    // input.
    if (!input.empty())
        line += " <" + shellQuote(input);
    return runShell(line);
}

enum class Form { Empty, Csv, Json, Md5Lines, Help, Version, Tsv };

// Recognises each output shape by a cheap signature; only Json is fully parsed.
bool hasForm(const std::string& output, Form form)
{
    switch (form) {
    case Form::Empty:
        return output.empty();
    case Form::Csv:
        return output.rfind("index,poc,", 0) == 0;
    case Form::Json:
        return nlohmann::json::accept(output);
    case Form::Md5Lines:
        for (const std::string& line : lines(output)) {
            // Each line must be exactly 32 lowercase hex digits; a single uppercase digit or extra
            // text rejects the whole output.
            if (line.size() != 32 || line.find_first_not_of("0123456789abcdef") != std::string::npos)
                return false;
        }
        return !output.empty();
    case Form::Help:
        return output.find("Usage: zentrave-cli") != std::string::npos;
    case Form::Version:
        // The prefix check runs first, so back() is only called on output that is not empty.
        return output.rfind("zentrave-cli ", 0) == 0 && output.back() == '\n';
    case Form::Tsv:
        // Tab-separated output only has to contain one tab somewhere.
        return output.find('\t') != std::string::npos;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// The first two cases show that an option may come before or after the file. Every status 2 case
// must print nothing on standard output and exactly one line on standard error.
TEST(CommandLine, ArgumentListsGiveStatusAndOutputForm)
{
    const struct {
        std::vector<std::string> args;
        int status;
        Form form;
    } cases[] = {
        { { "stats", "--json", kStream }, 0, Form::Json },
        { { "stats", kStream, "--json" }, 0, Form::Json },
        { { "stats", kStream }, 0, Form::Csv },
        { { "syntax", "--slices", "--json", kStream }, 0, Form::Json },
        { { "decode", "--md5", kStream }, 0, Form::Md5Lines },
        { { "decode", kStream, "--verify" }, 0, Form::Tsv },
        { { "decode", "--md5", "--threads", "2", kStream }, 0, Form::Md5Lines },
        { { "nals", kStream }, 0, Form::Tsv },
        { { "--help" }, 0, Form::Help },
        { { "--version" }, 0, Form::Version },
        // Bad usage: one line on the standard error, nothing on the standard output.
        { {}, 2, Form::Empty },
        { { "bogus", kStream }, 2, Form::Empty },
        { { "stats", kStream, "--xml" }, 2, Form::Empty },
        { { "decode", "--md5" }, 2, Form::Empty },
        { { "nals", kStream, kStream }, 2, Form::Empty },
        { { "decode", kStream, "--frames", "0" }, 2, Form::Empty },
        { { "decode", kStream, "--frames", "three" }, 2, Form::Empty },
        { { "decode", kStream, "--threads", "0" }, 2, Form::Empty },
        { { "decode", kStream, "--threads", "-2" }, 2, Form::Empty },
        { { "stats", kStream, "--start" }, 2, Form::Empty },
        { { "syntax", kStream, "--json", "--json" }, 2, Form::Empty },
        { { "decode", kStream, "-o", "-", "--md5" }, 2, Form::Empty },
        { { "pictures", "/nonexistent/stream.bin" }, 2, Form::Empty },
        { { "parse", "/" }, 2, Form::Empty },
    };
    for (const auto& c : cases) {
        // The joined arguments label any failure, so a failing case can be found in the table.
        std::string name;
        for (const std::string& arg : c.args)
            name += " " + arg;
        const CliRun run = runCommand(c.args);
        EXPECT_EQ(run.status, c.status) << name;
        EXPECT_TRUE(hasForm(run.output, c.form)) << name << "\n" << run.output.substr(0, 200);
        if (c.status == 2) {
            EXPECT_EQ(lines(run.errors).size(), 1u) << name << "\n" << run.errors;
        }
    }
}

// The top-level help must list each command indented by two spaces and followed by a space. Each
// command's own help must give its usage line and the text of every option; "-o,--output" is
// matched as one string.
TEST(CommandLine, EveryCommandHasHelpWithEveryOption)
{
    const struct {
        const char* command;
        std::vector<std::string> options;
    } commands[] = {
        { "nals", { "FILE" } },
        { "syntax", { "FILE", "--json", "--slices" } },
        { "pictures", { "FILE" } },
        { "parse", { "FILE" } },
        { "decode", { "FILE", "-o,--output", "--raw", "--md5", "--verify", "--threads", "--start", "--frames" } },
        { "stats", { "FILE", "--json", "--start", "--frames" } },
    };
    const CliRun top = runCommand({ "--help" });
    for (const auto& c : commands) {
        EXPECT_NE(top.output.find(std::string("  ") + c.command + " "), std::string::npos) << c.command;
        const CliRun run = runCommand({ c.command, "--help" });
        EXPECT_EQ(run.status, 0) << c.command;
        EXPECT_NE(run.output.find(std::string("Usage: zentrave-cli ") + c.command), std::string::npos);
        for (const std::string& option : c.options)
            EXPECT_NE(run.output.find(option), std::string::npos) << c.command << " " << option;
    }
}

// "-" reads the stream from standard input, which is fed through a redirect. The digests must
// equal the 17 reference lines in order, and the nals listing must match the file's listing
// exactly.
TEST(CommandLine, StandardInputDecodesLikeTheFile)
{
    const std::vector<std::string> expected = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/ra_main.md5");
    ASSERT_EQ(expected.size(), 17u);
    const CliRun fromPipe = runCommand({ "decode", "-", "--md5" }, kStream);
    EXPECT_EQ(fromPipe.status, 0);
    EXPECT_EQ(lines(fromPipe.output), expected);

    const CliRun nalsFile = runCommand({ "nals", kStream });
    const CliRun nalsPipe = runCommand({ "nals", "-" }, kStream);
    EXPECT_EQ(nalsPipe.status, 0);
    EXPECT_EQ(nalsPipe.output, nalsFile.output);
}

TEST(CommandLine, StandardOutputCarriesY4mOrRawPictures)
{
    const auto corpus = loadCorpus();
    const CorpusStream* stream = nullptr;
    for (const CorpusStream& s : corpus)
        stream = s.name == "ra_main.bin" ? &s : stream;
    ASSERT_NE(stream, nullptr);
    // One byte per sample in 4:2:0: a full luma plane plus two quarter-size chroma planes, for
    // example 416 x 240 x 3 / 2 = 149760 bytes.
    const size_t pictureBytes = size_t(stream->width) * stream->height * 3 / 2;

    const CliRun raw = runCommand({ "decode", kStream, "-o", "-", "--raw" });
    EXPECT_EQ(raw.status, 0);
    // Raw output has no headers, so its size is exactly pictures times picture size, and its MD5
    // covers the whole decoded sequence.
    EXPECT_EQ(raw.output.size(), pictureBytes * stream->frames);
    EXPECT_EQ(MD5::hexDigest(reinterpret_cast<const uint8_t*>(raw.output.data()), raw.output.size()),
        stream->yuvMd5);

    const CliRun y4m = runCommand({ "decode", "-o", "-", kStream });
    EXPECT_EQ(y4m.status, 0);
    const std::string header = "YUV4MPEG2 W416 H240 F25:1 Ip A0:0 C420jpeg\n";
    ASSERT_EQ(y4m.output.compare(0, header.size(), header), 0) << y4m.output.substr(0, 60);
    // Y4M adds one stream header, then the 6-byte "FRAME\n" marker before each picture.
    EXPECT_EQ(y4m.output.size(), header.size() + (6 + pictureBytes) * stream->frames);
}

// --start counts output pictures and --frames caps how many follow. A cap past the end is cut
// short: start 16 with frames 40 gives one picture, and start 5 gives 17 - 5 = 12.
TEST(CommandLine, StartAndFramesPickARunOfOutputPictures)
{
    const std::vector<std::string> all = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/ra_main.md5");
    ASSERT_EQ(all.size(), 17u);
    // ra_main outputs POC 0..16 in order, so POC n is output picture n.
    const struct {
        std::vector<std::string> range;
        size_t first;
        size_t count;
    } cases[] = {
        { { "--frames", "4" }, 0, 4 },
        { { "--start", "5" }, 5, 12 },
        { { "--start", "14", "--frames", "2" }, 14, 2 },
        { { "--frames", "40", "--start", "16" }, 16, 1 },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = { "decode", kStream, "--md5" };
        args.insert(args.end(), c.range.begin(), c.range.end());
        const CliRun run = runCommand(args);
        EXPECT_EQ(run.status, 0);
        const std::vector<std::string> expected(all.begin() + c.first, all.begin() + c.first + c.count);
        EXPECT_EQ(lines(run.output), expected) << c.range[0] << " " << c.range[1];
    }

    const CliRun stats = runCommand({ "stats", "--start", "3", "--frames", "2", kStream });
    EXPECT_EQ(stats.status, 0);
    const auto rows = lines(stats.output);
    ASSERT_EQ(rows.size(), 3u);
    // The index column restarts at 0 for the first selected picture while the POC keeps its value,
    // so the rows begin "0,3," and "1,4,". Row 0 is the header.
    EXPECT_EQ(rows[1].rfind("0,3,", 0), 0u);
    EXPECT_EQ(rows[2].rfind("1,4,", 0), 0u);

    const CliRun missing = runCommand({ "decode", kStream, "--md5", "--start", "99" });
    // A start past the last picture is status 1 with an empty output.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.output.empty());
}

TEST(CommandLine, BashCompletionOffersCommandsAndOptions)
{
    const struct {
        const char* words;
        int index;
        const char* expected;
    } cases[] = {
        { "zentrave-cli de", 1, "decode" },
        { "zentrave-cli decode --ve", 2, "--verify" },
        { "zentrave-cli stats x --fr", 3, "--frames" },
        { "zentrave-cli syntax --sl", 2, "--slices" },
    };
    for (const auto& c : cases) {
        // The script sources the generated completion, sets COMP_WORDS and COMP_CWORD by hand,
        // calls _zentrave_cli and prints COMPREPLY. The index names the word being completed; for
        // example, in "stats x --fr" index 3 is "--fr".
        const std::string script = "source <(" + shellQuote(ZENTRAVE_CLI)
            + " --bash-completion); COMP_WORDS=(" + c.words + "); COMP_CWORD=" + std::to_string(c.index)
            + "; _zentrave_cli; echo \"${COMPREPLY[*]}\"";
        const CliRun run = runShell("bash -c " + shellQuote(script));
        EXPECT_EQ(run.output, std::string(c.expected) + "\n") << c.words << "\n" << run.errors;
    }
}

} // namespace
