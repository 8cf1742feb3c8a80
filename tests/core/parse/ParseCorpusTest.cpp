// Every stream of the corpus, and of the conformance folder when present,
// must parse exactly to the end of every slice segment. One test per stream.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Corpus.h"

namespace {

struct ParseOutput {
    int status = -1;
    std::vector<std::string> pictureVerdicts;
    std::string summary;
};

// Runs the command-line parse on one file and keeps the exit status, the last tab-separated field
// of each line starting with "picture\t", and the line starting with "summary\t"; a later summary
// line replaces an earlier one.
ParseOutput runParse(const std::string& path)
{
    const CommandResult result = runCli({"parse", path});
    ParseOutput output;
    output.status = result.status;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 only tries a match at the start, so this is a prefix test.
        if (line.rfind("picture\t", 0) == 0)
            output.pictureVerdicts.push_back(line.substr(line.rfind('\t') + 1));
        else if (line.rfind("summary\t", 0) == 0)
            output.summary = line;
    }
    return output;
}

const std::string kConformanceFolder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";

// Conformance streams the core decodes by design (no extended precision,
// at most 12 bits); a single empty name when the folder is absent.
std::vector<std::string> conformanceStreams()
{
    // Reads MANIFEST.tsv as whitespace-separated suite, name, byte count and pixel format; a
    // missing manifest yields no lines. Rows without a name, and the header row whose name column
    // reads "stream", are skipped.
    std::vector<std::string> names;
    std::ifstream list(kConformanceFolder + "/MANIFEST.tsv");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string suite, name, bytes, pixelFormat;
        fields >> suite >> name >> bytes >> pixelFormat;
        if (name.empty() || name == "stream")
            continue;
        // Formats beyond 12 bits are listed as unknown.
        if (name.find("EXTPREC") != std::string::npos || pixelFormat == "unknown")
            continue;
        names.push_back(name);
    }
    // One empty name keeps the parameterized suite from being empty; its single test then skips.
    if (names.empty())
        names.push_back("");
    return names;
}

// As with the conformance list, an empty corpus still yields one parameter, so the suite is never
// empty and its test checks the path.
std::vector<CorpusStream> corpusStreams()
{
    std::vector<CorpusStream> streams = loadCorpus();
    if (streams.empty())
        streams.push_back(CorpusStream());
    return streams;
}

// Drops the extension at the last dot, turns each non-alphanumeric character into an underscore
// and appends the index to keep names unique: "ra_main.bin" at index 0 becomes "ra_main_0", and an
// empty name becomes "none_0". A name without a dot is kept whole, since rfind then returns npos.
std::string testName(const std::string& fileName, size_t index)
{
    std::string name = fileName.empty() ? "none" : fileName.substr(0, fileName.rfind('.'));
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name + "_" + std::to_string(index);
}

} // namespace

class ParseCorpus : public testing::TestWithParam<CorpusStream> {};

TEST_P(ParseCorpus, ParsesExactlyToTheEndOfEverySegment)
{
    const CorpusStream& stream = GetParam();
    ASSERT_FALSE(stream.path.empty()) << "empty corpus";
    const ParseOutput output = runParse(stream.path);
    EXPECT_EQ(output.status, 0);
    // The corpus records each stream's frame count, so the number of picture lines must match it
    // exactly.
    EXPECT_EQ(int(output.pictureVerdicts.size()), stream.frames);
    for (const std::string& verdict : output.pictureVerdicts)
        EXPECT_EQ(verdict, "exact");
    EXPECT_NE(output.summary.find("\texact"), std::string::npos) << output.summary;
}

INSTANTIATE_TEST_SUITE_P(Streams, ParseCorpus, testing::ValuesIn(corpusStreams()),
                         [](const testing::TestParamInfo<CorpusStream>& info) {
                             return testName(info.param.name, info.index);
                         });

class ParseConformance : public testing::TestWithParam<std::string> {};

TEST_P(ParseConformance, ParsesExactly)
{
    if (GetParam().empty())
        GTEST_SKIP() << "no conformance streams at " << kConformanceFolder;
    // The sanitizer build runs every 8th stream.
    if (std::getenv("ZENTRAVE_QUICK") && GetParam() != conformanceStreams()[0]) {
        const std::vector<std::string> all = conformanceStreams();
        size_t index = 0;
        while (index < all.size() && all[index] != GetParam())
            index++;
        if (index % 8 != 0)
            GTEST_SKIP() << "quick run";
    }
    const std::string path = kConformanceFolder + "/" + GetParam();
    const ParseOutput output = runParse(path);
    EXPECT_EQ(output.status, 0);
    // No frame count is known for conformance streams, so at least one picture line is all that is
    // required.
    EXPECT_FALSE(output.pictureVerdicts.empty());
    for (const std::string& verdict : output.pictureVerdicts)
        EXPECT_EQ(verdict, "exact");
    EXPECT_NE(output.summary.find("\texact"), std::string::npos) << output.summary;
}

INSTANTIATE_TEST_SUITE_P(Streams, ParseConformance, testing::ValuesIn(conformanceStreams()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return testName(info.param, info.index);
                         });
