// Every slice segment header of the corpus streams, checked against what the
// streams' encoder options and picture counts imply.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CorpusSlices.h"
#include "support/Corpus.h"

namespace slicetest {
namespace {

// Parses every corpus stream once for the whole suite instead of once per test. The shared vector
// is emptied after the last test.
class CorpusSliceHeaders : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const CorpusStream& stream : loadCorpus())
            s_streams->push_back({ stream, parseStreamSlices(stream.path) });
    }
    static void TearDownTestSuite() { s_streams->clear(); }

    struct Entry {
        CorpusStream stream;
        ParsedStream parsed;
    };
    static std::vector<Entry>* s_streams;
};

std::vector<CorpusSliceHeaders::Entry>* CorpusSliceHeaders::s_streams
    = new std::vector<CorpusSliceHeaders::Entry>;

TEST_F(CorpusSliceHeaders, EveryHeaderParsesAndPicturesCountMatchesTheManifest)
{
    // An empty corpus fails here; otherwise the loops below would check nothing.
    ASSERT_FALSE(s_streams->empty());
    for (const Entry& e : *s_streams) {
        ASSERT_TRUE(e.parsed.opened) << e.stream.name;
        int pictures = 0;
        for (const auto& s : e.parsed.slices) {
            EXPECT_TRUE(s->parsed) << e.stream.name;
            // Each picture has exactly one segment with first_slice_segment_in_pic_flag set, so
            // counting those segments counts pictures.
            pictures += s->firstInPicture ? 1 : 0;
        }
        EXPECT_EQ(pictures, e.stream.frames) << e.stream.name;
    }
}

// Within each IDR period the pictures carry the POCs 0 .. n - 1; every
// segment of a picture has the picture's POC and slice addresses increase.
TEST_F(CorpusSliceHeaders, PocsRunWithoutGapsBetweenIdrPictures)
{
    for (const Entry& e : *s_streams) {
        std::vector<std::vector<int>> periods;
        int pictureAddress = -1;
        int picturePoc = 0;
        for (const auto& s : e.parsed.slices) {
            const TComSlice& slice = s->slice;
            if (s->firstInPicture) {
                // An IDR picture opens a new period. The first picture also opens one, whether it
                // is an IDR or not.
                if (slice.isIDR() || periods.empty())
                    periods.emplace_back();
                periods.back().push_back(slice.poc);
                picturePoc = slice.poc;
                // Within a picture, addresses must rise strictly from the first segment's address
                // of 0.
                pictureAddress = 0;
            } else {
                EXPECT_EQ(slice.poc, picturePoc) << e.stream.name;
                EXPECT_GT(int(slice.sliceSegmentAddress), pictureAddress) << e.stream.name;
                pictureAddress = int(slice.sliceSegmentAddress);
            }
        }
        for (std::vector<int>& pocs : periods) {
            // Decoding order differs from POC order, so the POCs are sorted first. Example: 0, 4,
            // 2, 1, 3 sorts to 0 through 4 and passes.
            std::sort(pocs.begin(), pocs.end());
            for (size_t i = 0; i < pocs.size(); i++)
                EXPECT_EQ(pocs[i], int(i)) << e.stream.name;
        }
    }
}

TEST_F(CorpusSliceHeaders, SliceTypesAndActiveReferencesFollowTheEncoderOptions)
{
    for (const Entry& e : *s_streams) {
        // These defaults apply when the manifest gives no such option.
        const int keyint = e.stream.option("--keyint", 250);
        const int bframes = e.stream.option("--bframes", 4);
        const int ref = e.stream.option("--ref", 16);
        std::map<SliceType, int> types;
        for (const auto& s : e.parsed.slices) {
            const TComSlice& slice = s->slice;
            types[slice.sliceType]++;
            if (slice.isIntra()) {
                EXPECT_EQ(slice.numRefIdx[0] + slice.numRefIdx[1], 0) << e.stream.name;
                continue;
            }
            EXPECT_GE(slice.numRefIdx[0], 1) << e.stream.name;
            // The number of active references can exceed neither --ref nor the number of pictures
            // the set marks as used.
            EXPECT_LE(slice.numRefIdx[0], std::min(ref, slice.numPicTotalCurr)) << e.stream.name;
            EXPECT_LE(slice.numRefIdx[1], std::min(ref, slice.numPicTotalCurr)) << e.stream.name;
            // List 1 is non-empty exactly for B slices.
            EXPECT_EQ(slice.numRefIdx[1] >= 1, slice.isInterB()) << e.stream.name;
        }
        if (keyint == 1) {
            EXPECT_EQ(types[I_SLICE], int(e.parsed.slices.size())) << e.stream.name;
        }
        if (bframes == 0) {
            EXPECT_EQ(types[B_SLICE], 0) << e.stream.name;
        }
        // B slices must appear once both the key interval and the B frame count allow them.
        if (keyint > 1 && bframes > 0) {
            EXPECT_GT(types[B_SLICE], 0) << e.stream.name;
        }
    }
}

// The streams use wavefronts: one substream per CTU row a segment covers, each
// ending with its alignment byte (never zero).
TEST_F(CorpusSliceHeaders, WavefrontEntryPointsSplitTheDataAtRowEnds)
{
    int checkedSegments = 0;
    for (const Entry& e : *s_streams) {
        const auto& slices = e.parsed.slices;
        const uint32_t ctuCount = e.parsed.widthInCtus * e.parsed.heightInCtus;
        for (size_t k = 0; k < slices.size(); k++) {
            const ParsedSlice& s = *slices[k];
            // Skips segments whose header failed, which leaves no PPS copy, and segments whose PPS
            // has no wavefronts.
            if (!s.pps || !s.pps->entropyCodingSyncEnabledFlag)
                continue;
            // A segment runs to the next segment's address, or to the end of the picture when no
            // later segment follows in the same picture.
            const bool lastInPicture = k + 1 == slices.size() || slices[k + 1]->firstInPicture;
            const uint32_t end = lastInPicture ? ctuCount : slices[k + 1]->slice.sliceSegmentAddress;
            const uint32_t firstRow = s.slice.sliceSegmentAddress / e.parsed.widthInCtus;
            // Example: with width 7, a segment from address 5 up to 16 covers rows 0 to 2 (15 / 7
            // = 2), so it has 2 entry points.
            const uint32_t lastRow = (end - 1) / e.parsed.widthInCtus;
            ASSERT_EQ(s.slice.substreamSizes.size(), lastRow - firstRow) << e.stream.name << " segment " << k;

            // Each substream end must lie inside the RBSP, and the byte that closes it must be
            // nonzero.
            size_t position = s.headerEnd;
            for (uint32_t size : s.slice.substreamSizes) {
                ASSERT_GT(size, 0u) << e.stream.name;
                position += size;
                ASSERT_LT(position, s.rbsp.size()) << e.stream.name << " segment " << k;
                EXPECT_NE(s.rbsp[position - 1], 0) << e.stream.name << " segment " << k;
            }
            checkedSegments++;
        }
    }
    // Fails if no corpus stream used wavefronts, since nothing would then have been checked.
    EXPECT_GT(checkedSegments, 0);
}

TEST_F(CorpusSliceHeaders, WeightedPredictionTablesAreReadWhereThePpsAsksForThem)
{
    for (const Entry& e : *s_streams) {
        // Only streams encoded with a weighting option are checked.
        if (!e.stream.hasOption("--weightp") && !e.stream.hasOption("--weightb"))
            continue;
        int tables = 0;
        for (const auto& s : e.parsed.slices) {
            const TComSlice& slice = s->slice;
            // A table is read only for P slices with weighted prediction or B slices with weighted
            // bi-prediction.
            const bool expected
                = (slice.isInterP() && slice.pps->useWP) || (slice.isInterB() && slice.pps->useWPBiPred);
            int lumaFlags[2] = {};
            // There is one luma flag row per active reference of each list; the rows are counted
            // by name.
            for (size_t i = 0; i < slice.record.size(); i++) {
                lumaFlags[0] += slice.record.name(i) == "luma_weight_l0_flag[i]";
                lumaFlags[1] += slice.record.name(i) == "luma_weight_l1_flag[i]";
            }
            EXPECT_EQ(lumaFlags[0], expected ? slice.numRefIdx[0] : 0) << e.stream.name;
            EXPECT_EQ(lumaFlags[1], expected && slice.isInterB() ? slice.numRefIdx[1] : 0) << e.stream.name;
            tables += expected ? 1 : 0;
        }
        EXPECT_GT(tables, 0) << e.stream.name;
    }
}

} // namespace
} // namespace slicetest
