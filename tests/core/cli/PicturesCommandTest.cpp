/*
 * Checks the pictures command on the corpus and on conformance streams. parsePictures splits the
 * listing into "decode" lines (index, POC, picture type) and "output" lines (index, POC). The
 * corpus test checks the output order within sequences and that every decoded POC is output once.
 * The conformance test lists every sixth stream named in a manifest.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Corpus.h"

namespace {

struct PictureListing {
    std::vector<int> decodedPocs;
    std::vector<std::string> decodedTypes;
    std::vector<int> outputPocs;
};

// Lines starting with any other word are skipped.
PictureListing parsePictures(const std::string& output)
{
    PictureListing listing;
    std::stringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) {
        std::stringstream fields(line);
        std::string kind, type;
        int index, poc;
        fields >> kind >> index >> poc;
        if (kind == "decode") {
            fields >> type;
            listing.decodedPocs.push_back(poc);
            listing.decodedTypes.push_back(type);
        } else if (kind == "output") {
            listing.outputPocs.push_back(poc);
        }
    }
    return listing;
}

TEST(PicturesCommand, CorpusOutputOrderFollowsPocWithinEachSequence)
{
    for (const CorpusStream& s : loadCorpus()) {
        const CommandResult result = runCli({"pictures", s.path});
        ASSERT_EQ(result.status, 0) << s.name;
        const PictureListing listing = parsePictures(result.output);
        EXPECT_EQ(int(listing.decodedPocs.size()), s.frames) << s.name;
        ASSERT_EQ(int(listing.outputPocs.size()), s.frames) << s.name;

        // Output order: increasing POCs, restarting only where an IDR picture
        // began a new coded video sequence.
        int sequences = 0;
        for (const std::string& type : listing.decodedTypes)
            sequences += type.rfind("IDR", 0) == 0 || type.rfind("BLA", 0) == 0;
        // The first rising run counts as one, so outputs 0 1 2 0 1 give two restarts and need at
        // least two IDR or BLA pictures.
        int restarts = 1;
        for (size_t i = 1; i < listing.outputPocs.size(); i++) {
            if (listing.outputPocs[i] <= listing.outputPocs[i - 1])
                restarts++;
        }
        EXPECT_LE(restarts, sequences) << s.name;

        // Every decoded picture is output once.
        std::map<int, int> balance;
        // Each decode adds one and each output subtracts one, so a POC decoded but never output,
        // or output twice, leaves a nonzero balance.
        for (int poc : listing.decodedPocs)
            balance[poc]++;
        for (int poc : listing.outputPocs)
            balance[poc]--;
        for (const auto& entry : balance)
            EXPECT_EQ(entry.second, 0) << s.name << " POC " << entry.first;
    }
}

TEST(PicturesCommand, ConformanceStreamsListWithoutError)
{
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";
    std::ifstream manifest(folder + "/MANIFEST.tsv");
    // Without the manifest the test is skipped rather than failed.
    if (!manifest)
        GTEST_SKIP() << "no conformance streams at " << folder;
    std::string line;
    // Drops the manifest's header row.
    std::getline(manifest, line);
    // Every sixth stream: the conformance suite decodes them all and checks
    // the whole output, order included.
    int listed = 0, row = 0;
    while (std::getline(manifest, line)) {
        // Only rows 0, 6, 12 and so on are listed.
        if (row++ % 6 != 0)
            continue;
        std::stringstream fields(line);
        std::string suite, name;
        // The first two whitespace-separated fields are the suite and the file name.
        fields >> suite >> name;
        const CommandResult result = runCli({"pictures", folder + "/" + name});
        const PictureListing listing = parsePictures(result.output);
        // Streams beyond 12 bits or with extended precision stop with status 1.
        const bool beyondDesign = name.find("EXTPREC") != std::string::npos || name.find("16b") != std::string::npos
            || name.find("WAVETILES_RExt") != std::string::npos;
        if (beyondDesign) {
            EXPECT_EQ(result.status, 1) << name;
            continue;
        }
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_FALSE(listing.decodedPocs.empty()) << name;
        // pic_output_flag and no_output_of_prior_pics_flag may hold pictures back.
        EXPECT_LE(listing.outputPocs.size(), listing.decodedPocs.size()) << name;
        EXPECT_FALSE(listing.outputPocs.empty()) << name;
        listed++;
    }
    // The sample must include more than 20 streams that listed with status 0.
    EXPECT_GT(listed, 20);
}

} // namespace
