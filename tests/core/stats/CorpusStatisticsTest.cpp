// Statistics of every picture of the stream corpus: the coding units tile
// the picture, and every group agrees with the coding-unit counts.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StreamDecoder.h"
#include "common/TComPic.h"
#include "stats/gather/FrameStatistics.h"
#include "stats/gather/StatisticsWalker.h"
#include "support/Corpus.h"

namespace {

// Sums `count` consecutive entries starting at index `first`; for example, sum(counts, 3, 4) adds
// entries 3, 4, 5 and 6, which are the four coding-unit size entries.
int sum(const int32_t* values, int first, int count)
{
    return std::accumulate(values + first, values + first + count, 0);
}

struct PictureCheck {
    int picture = 0;
    // Integer division drops partial 4x4 blocks, so a 1920x1080 picture gives 480 * 270 = 129600.
    int pictureArea = 0; // in 4x4 units
    FrameStatistics stats;
};

// Decodes a corpus stream and gathers the statistics of each output picture.
std::vector<PictureCheck> gatherStream(const CorpusStream& stream, bool& decodable)
{
    // The output callback appends to this vector, so each check's picture field equals its
    // position in the output order.
    std::vector<PictureCheck> pictures;
    std::ifstream file(stream.path, std::ios::binary);
    StreamDecoder decoder;
    // Syntax capture is switched on before decoding.
    decoder.driver().decoder.setSyntaxCapture(true);
    decoder.onPictureOutput = [&](TComPic& pic) {
        PictureCheck check;
        check.picture = static_cast<int>(pictures.size());
        check.pictureArea = static_cast<int>((pic.picWidth() / 4) * (pic.picHeight() / 4));
        // The statistics are gathered a second time into a copy that is already filled. Equal
        // counts show that gathering overwrites the statistics rather than adding to them.
        gatherStatistics(pic, check.stats);
        FrameStatistics again = check.stats;
        gatherStatistics(pic, again);
        EXPECT_TRUE(
            std::equal(std::begin(again.counts), std::end(again.counts), std::begin(check.stats.counts)));
        pictures.push_back(check);
    };
    // The pictures gathered so far are returned even when decode reports failure; the caller
    // checks `decodable` separately.
    decodable = decoder.decode(file);
    return pictures;
}

} // namespace

TEST(CorpusStatistics, CodingUnitsTileEveryPictureAndGroupsAgree)
{
    const auto corpus = loadCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const CorpusStream& stream : corpus) {
        SCOPED_TRACE(stream.name);
        bool decodable = false;
        const auto pictures = gatherStream(stream, decodable);
        EXPECT_TRUE(decodable);
        // The stream must output exactly the number of frames recorded for it in the corpus.
        EXPECT_EQ(static_cast<int>(pictures.size()), stream.frames);
        for (const PictureCheck& p : pictures) {
            SCOPED_TRACE("picture " + std::to_string(p.picture));
            const FrameStatistics& s = p.stats;
            // Entries 3..6 are the coding-unit sizes, starting at size_64x64, so their counts give
            // the number of coding units.
            const int cuCount = sum(s.counts, 3, 4);
            // The size areas and the areas of entries 0..2 (pred_SKIP, pred_INTRA, pred_INTER)
            // must each cover the whole picture.
            EXPECT_EQ(sum(s.areas, 3, 4), p.pictureArea);
            EXPECT_EQ(sum(s.areas, 0, 3), p.pictureArea);
            EXPECT_EQ(sum(s.counts, 0, 3), cuCount);
            // Every coding unit that is not skipped has one partition mode.
            EXPECT_EQ(sum(s.counts, 82, 8), s.counts[1] + s.counts[2]);
            // Entries 82..89 are the eight partition modes starting at part_2Nx2N; only intra (1)
            // and inter (2) units are counted there.
            EXPECT_EQ(sum(s.areas, 82, 8), s.areas[1] + s.areas[2]);
            // Inter prediction units cover the inter coding units; skipped
            // units are exactly the SKIP prediction units.
            EXPECT_EQ(sum(s.areas, 79, 3), s.areas[0] + s.areas[2]);
            // Entry 79 is pu_SKIP and entry 0 is pred_SKIP.
            EXPECT_EQ(s.counts[79], s.counts[0]);
            // Intra luma modes cover the intra coding units.
            EXPECT_EQ(sum(s.areas, 7, 35), s.areas[1]);
            // Chroma entries 42..78 end at chroma_DM (42 + 36 = 78). Their totals must equal the
            // intra coding units, except for 4:4:4 streams, which skip this check.
            if (stream.chroma != 444) {
                EXPECT_EQ(sum(s.counts, 42, 37), s.counts[1]);
                EXPECT_EQ(sum(s.areas, 42, 37), s.areas[1]);
            }
            if (stream.chroma == 400) {
                // Monochrome streams put every intra unit's chroma entry at index 42.
                EXPECT_EQ(s.counts[42], s.counts[1]);
            }
        }
    }
}

TEST(CorpusStatistics, ChromaModesOf422PicturesAreTheMappedOnes)
{
    CorpusStream stream;
    // The loop keeps the last 4:2:2 stream in the corpus; an empty path afterwards means there is
    // none.
    for (const CorpusStream& s : loadCorpus())
        if (s.chroma == 422)
            stream = s;
    ASSERT_FALSE(stream.path.empty());
    bool decodable = false;
    const auto pictures = gatherStream(stream, decodable);
    ASSERT_FALSE(pictures.empty());
    // Modes the 4:2:2 mapping never produces.
    const int unmapped[] = { 4, 6, 9, 11, 14, 16, 32, 33, 34, 35 };
    int derived = 0;
    for (const PictureCheck& p : pictures) {
        for (int mode : unmapped)
            EXPECT_EQ(p.stats.counts[42 + mode], 0) << "mode " << mode << " picture " << p.picture;
        // Entry 78 is chroma_DM, so at least one picture must use a derived chroma mode.
        derived += p.stats.counts[42 + 36];
    }
    EXPECT_GT(derived, 0);
}

TEST(CorpusStatistics, CliPrintsOneRowPerOutputPictureAsCsvOrJson)
{
    const auto corpus = loadCorpus();
    CorpusStream stream;
    for (const CorpusStream& s : corpus)
        if (s.name == "ra_main.bin")
            stream = s;
    ASSERT_FALSE(stream.path.empty());
    // This is computed the same way as pictureArea in gatherStream.
    const int pictureArea = (stream.width / 4) * (stream.height / 4);

    const CommandResult csv = runCli({ "stats", stream.path });
    ASSERT_EQ(csv.status, 0);
    std::istringstream lines(csv.output);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header.rfind("index,poc,pred_SKIP,pred_INTRA,pred_INTER,size_64x64,", 0), 0u) << header;
    EXPECT_NE(header.find(",chroma_DM,pu_SKIP,pu_MERGE,pu_AMVP,part_2Nx2N,"), std::string::npos);
    EXPECT_NE(header.find(",part_nRx2N_area"), std::string::npos);
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        std::vector<int> values;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            values.push_back(std::stoi(cell));
        // Each row holds the index, then the POC, then kCount counts, then kCount areas, so the
        // areas start at offset 2 + kCount.
        ASSERT_EQ(values.size(), 2u + 2 * StatsEntry::kCount) << line;
        // The first cell must match the row's zero-based position.
        EXPECT_EQ(values[0], rows);
        const int* areas = values.data() + 2 + StatsEntry::kCount;
        EXPECT_EQ(sum(areas, 3, 4), pictureArea);
    }
    EXPECT_EQ(rows, stream.frames);

    const CommandResult json = runCli({ "stats", stream.path, "--json" });
    ASSERT_EQ(json.status, 0);
    const auto document = nlohmann::json::parse(json.output);
    ASSERT_EQ(document["entries"].size(), static_cast<size_t>(StatsEntry::kCount));
    // In the JSON entry names, index 78 is chroma_DM, the same layout the statistics tests use.
    EXPECT_EQ(document["entries"][78], "chroma_DM");
    ASSERT_EQ(document["pictures"].size(), static_cast<size_t>(stream.frames));
    for (const auto& picture : document["pictures"]) {
        const std::vector<int> areas = picture["areas"].get<std::vector<int>>();
        ASSERT_EQ(areas.size(), static_cast<size_t>(StatsEntry::kCount));
        EXPECT_EQ(sum(areas.data(), 0, 3), pictureArea);
    }

    // A missing stream path and an unknown output option must both exit with status 2.
    EXPECT_EQ(runCli({ "stats" }).status, 2);
    EXPECT_EQ(runCli({ "stats", stream.path, "--xml" }).status, 2);
}
