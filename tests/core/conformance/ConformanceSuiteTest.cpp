// The conformance bitstreams (third-party, read where they exist): every
// stream within the decoded bit depths and without extended precision
// decodes, on two threads, to the manifest's MD5 of its whole output; the
// others end with the high bit depth message and exit status 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DecodeRunner.h"
#include "support/Corpus.h"

namespace {

const std::string kFolder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";

struct ConformanceStream {
    std::string name;
    std::string md5;
};

// Failure lines name the stream instead of printing bytes.
void PrintTo(const ConformanceStream& stream, std::ostream* out) { *out << stream.name; }

std::vector<ConformanceStream> conformanceStreams()
{
    std::vector<ConformanceStream> streams;
    std::ifstream manifest(kFolder + "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line); // column names
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string suite, name, bytes, format, md5;
        std::getline(fields, suite, '\t');
        std::getline(fields, name, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, format, '\t');
        std::getline(fields, md5, '\t');
        if (!name.empty())
            streams.push_back({ name, md5 });
    }
    return streams;
}

// Streams decoded in a quick run: one or two per feature family.
bool inQuickSet(const std::string& name)
{
    static const char* const quick[] = {
        "AMP_A_Samsung_7.bit", "CAINIT_A_SHARP_4.bit", "DBLK_A_SONY_3.bit", "ipcm_A_NEC_3.bit",
        "SAO_A_MediaTek_4.bit", "TSCL_A_VIDYO_5.bit", "WPP_A_ericsson_MAIN_2.bit", "TILES_A_Cisco_2.bit",
        "WP_A_Toshiba_3.bit", "GENERAL_8b_444_RExt_Sony_2.bit", "Main_422_10_A_RExt_Sony_2.bit",
        "Bitdepth_A_RExt_Sony_1.bit", "EXTPREC_MAIN_444_16_INTRA_8BIT_RExt_Sony_1.bit",
    };
    return std::find_if(std::begin(quick), std::end(quick), [&](const char* q) { return name == q; })
        != std::end(quick);
}

// Whether some SPS of the stream asks for more than the decoder does: a bit
// depth above 12 or extended precision processing.
bool beyondDecodedRange(const std::string& path)
{
    const CommandResult syntax = runCli({ "syntax", path });
    std::istringstream lines(syntax.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string name = line.substr(0, tab);
        const long value = std::strtol(line.c_str() + tab + 1, nullptr, 10);
        if ((name == "bit_depth_luma_minus8" || name == "bit_depth_chroma_minus8") && value + 8 > 12)
            return true;
        if (name == "extended_precision_processing_flag" && value != 0)
            return true;
    }
    return false;
}

class ConformanceSuite : public ::testing::TestWithParam<ConformanceStream> {};

TEST_P(ConformanceSuite, DecodesToTheManifestMd5OrRefusesWithTheMessage)
{
    const ConformanceStream& stream = GetParam();
    if (std::getenv("ZENTRAVE_QUICK") && !inQuickSet(stream.name))
        GTEST_SKIP() << "not in the quick set";
    const std::string path = kFolder + "/" + stream.name;
    const std::string outPath = scratchPath("conformance.yuv");
    const DecodeRun run = runDecode({ path, "--threads", "2", "-o", outPath });
    const std::string md5 = fileMd5(outPath);
    std::remove(outPath.c_str());

    if (beyondDecodedRange(path)) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("High bit depth support must be enabled at compile-time in order to decode this "
                                  "bitstream\n"),
            std::string::npos);
        return;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(md5, stream.md5);
}

std::string streamName(const ::testing::TestParamInfo<ConformanceStream>& info)
{
    std::string name = info.param.name.substr(0, info.param.name.rfind('.'));
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Streams, ConformanceSuite, ::testing::ValuesIn(conformanceStreams()), streamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConformanceSuite);

TEST(ConformanceSuiteFolder, PresentOrSkipped)
{
    std::ifstream manifest(kFolder + "/MANIFEST.tsv");
    if (!manifest)
        GTEST_SKIP() << "no conformance streams at " << kFolder;
    EXPECT_FALSE(conformanceStreams().empty());
}

} // namespace
