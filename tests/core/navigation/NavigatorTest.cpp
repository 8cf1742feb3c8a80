/*
 * Drives the bitstream navigator over corpus streams and checks what it hands out. Tests step
 * forward and back in output order and read the seek index built at IDR pictures. They jump by
 * (period, POC) key and compare each picture with reference MD5s, including a CRA picture after
 * end of sequence that starts a new period. expectShown checks that each returned picture is the
 * current one, has the wanted POC and is fully decoded. Reopening a second file and failing to
 * open one are also covered.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BitstreamNavigator.h"
#include "PictureOrder.h"
#include "PictureTable.h"
#include "dec/AnnexBReader.h"
#include "support/Corpus.h"
#include "support/PictureMd5.h"
#include "support/SplicedStreams.h"

namespace {

// Corpus files live under the directory named by the ZENTRAVE_STREAMS macro.
std::string corpusPath(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A picture handed out must be finished and carry the number asked for.
void expectShown(const BitstreamNavigator& navigator, const TComPic* picture, int poc)
{
    // An ASSERT failure here ends only this helper; the calling test keeps running.
    ASSERT_NE(picture, nullptr) << "POC " << poc;
    EXPECT_EQ(picture->poc(), poc);
    EXPECT_EQ(navigator.frameIndex(), poc);
    EXPECT_EQ(navigator.current(), picture);
    const TDecTop& core = navigator.driver()->decoder;
    // A picture is unfinished when it is still the decoder's current picture and the decoder is
    // not waiting for the first slice of a new one.
    EXPECT_FALSE(picture == core.currentPicture() && !core.firstSliceInPicture)
        << "POC " << poc << " unfinished";
}

TEST(BitstreamNavigator, StepsThroughReorderedStreamAndBack)
{
    BitstreamNavigator navigator;
    ASSERT_TRUE(navigator.open(corpusPath("ra_main.bin")));
    // open already shows POC 0 without a call to next.
    expectShown(navigator, navigator.current(), 0);
    for (int poc = 1; poc <= 16; poc++)
        expectShown(navigator, navigator.next(), poc);

    // The last picture in output order was reachable; beyond it nothing changes.
    EXPECT_EQ(navigator.next(), nullptr);
    EXPECT_EQ(navigator.frameIndex(), 16);
    EXPECT_EQ(navigator.current()->poc(), 16);

    for (int poc = 15; poc >= 0; poc--)
        expectShown(navigator, navigator.previous(), poc);
    EXPECT_EQ(navigator.previous(), nullptr);
    EXPECT_EQ(navigator.frameIndex(), 0);
}

TEST(BitstreamNavigator, IndexesIdrPicturesAndSeeksBackToThem)
{
    const std::string path = corpusPath("idr_periodic.bin");
    const std::string bytes = readFile(path);
    BitstreamNavigator navigator;
    int drops = 0;
    navigator.onPicturesDropped = [&] { drops++; };
    ASSERT_TRUE(navigator.open(path));

    // keyint 5: an IDR picture every five slice segments.
    const NalIndex& index = navigator.nalIndex();
    // Four entries, at unit counts 0, 5, 10 and 15.
    ASSERT_EQ(index.size(), 4u);
    for (size_t i = 0; i < index.size(); i++) {
        EXPECT_EQ(index[i].unitCount, int(5 * i));
        // The first byte of a NAL header holds a zero bit followed by six type bits, so shifting
        // right by one gives the type when that bit is clear.
        const uint8_t header = uint8_t(bytes[size_t(index[i].streamPosition)]);
        EXPECT_EQ(header >> 1, 20) << "entry " << i; // IDR_N_LP
    }

    for (int poc = 1; poc <= 4; poc++)
        expectShown(navigator, navigator.next(), poc);
    // POC 5 does not exist: the step reads through the next IDR pictures, which
    // destroy the list, the picture on display included.
    const int dropsBefore = drops;
    // next returns null but the frame index stays at 4, while the dropped-pictures callback fires
    // and clears current.
    EXPECT_EQ(navigator.next(), nullptr);
    EXPECT_EQ(navigator.frameIndex(), 4);
    EXPECT_GT(drops, dropsBefore);
    EXPECT_EQ(navigator.current(), nullptr);

    // Going back re-decodes from the first IDR.
    for (int poc = 3; poc >= 0; poc--)
        expectShown(navigator, navigator.previous(), poc);
}

// POCs 0-4 in each of four periods: every picture is reached by its period
// and POC, forwards, backwards and jumping, and is the one of that place in
// output order (reference MD5s from another decoder).
TEST(BitstreamNavigator, PicturesOfEveryPeriodByKey)
{
    const std::vector<std::string> md5s = readPictureMd5s(corpusPath("idr_periodic.md5"));
    // Four periods of POCs 0 to 4 give 20 pictures.
    ASSERT_EQ(md5s.size(), 20u);
    BitstreamNavigator navigator;
    ASSERT_TRUE(navigator.open(corpusPath("idr_periodic.bin"), true));
    EXPECT_EQ(navigator.nalIndex().back().period, 3);
    std::vector<int> order;
    for (int i = 0; i < 20; i++)
        order.push_back(i);
    for (int i = 19; i >= 0; i--)
        order.push_back(i);
    // The jumps cross periods in both directions, so seeks must go back to earlier index entries
    // as well as forward.
    for (int i : { 7, 2, 19, 0, 13, 12, 4, 5, 18, 9 })
        order.push_back(i);
    for (int i : order) {
        // Order position i maps to period i / 5 and POC i % 5, so 13 becomes period 2, POC 3.
        const PictureKey key { i / 5, i % 5 };
        const TComPic* picture = navigator.goTo(key);
        ASSERT_NE(picture, nullptr) << "picture " << i;
        EXPECT_EQ(picture->poc(), key.poc);
        EXPECT_TRUE(navigator.currentKey() == key) << "picture " << i;
        EXPECT_EQ(pictureMd5(*picture), md5s[size_t(i)]) << "picture " << i;
    }
    // No such POC in a period, nor such a period: nothing changes.
    EXPECT_EQ(navigator.goTo(PictureKey { 1, 5 }), nullptr);
    EXPECT_EQ(navigator.goTo(PictureKey { 4, 0 }), nullptr);
    // A failed goTo keeps the last good key: the final jump was 9, which is period 1, POC 4.
    EXPECT_TRUE(navigator.currentKey() == (PictureKey { 1, 4 }));
    // Period 2, POC 1 is order position 2 * 5 + 1 = 11.
    EXPECT_EQ(pictureMd5(*navigator.goTo(PictureKey { 2, 1 })), md5s[11]);
}

TEST(BitstreamNavigator, CraAfterEndOfSequenceBeginsAPeriod)
{
    const std::string bytes = craAfterEndOfSequence();
    const std::string path = ::testing::TempDir() + "/cra_after_eos.bin";
    // The spliced stream is written to a temporary file because open takes a path.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    const std::vector<std::string> md5s = readPictureMd5s(corpusPath("open_gop.md5"));
    ASSERT_EQ(md5s.size(), 24u);

    PictureTable table;
    std::istringstream in(bytes);
    table.build(in);
    const PictureOrder order(table);
    ASSERT_EQ(order.size(), 32);
    for (int32_t i = 0; i < order.size(); i++) {
        // The first 24 pictures are period 0 with POCs 0 to 23, and the last 8 are period 1 with
        // POCs 16 to 23; e.g. position 27 is period 1, POC 19.
        const PictureKey expected = i < 24 ? PictureKey { 0, i } : PictureKey { 1, i - 8 };
        EXPECT_TRUE(order.key(i) == expected) << i;
    }

    // Repeats the walk with each value of open's second argument.
    for (bool background : { false, true }) {
        BitstreamNavigator navigator;
        ASSERT_TRUE(navigator.open(path, background));
        std::vector<int32_t> visits;
        for (int32_t i = 0; i < 32; i++)
            visits.push_back(i);
        for (int32_t i = 31; i >= 0; i--)
            visits.push_back(i);
        for (int32_t i : { 27, 19, 31, 24, 23, 0, 30 })
            visits.push_back(i);
        for (int32_t i : visits) {
            const PictureKey key = order.key(i);
            const TComPic* picture = navigator.goTo(key);
            ASSERT_NE(picture, nullptr) << "picture " << i;
            EXPECT_TRUE(navigator.currentKey() == key) << "picture " << i;
            // MD5s are indexed by POC alone, so period-1 pictures are compared with the same
            // entries as period-0 pictures of equal POC.
            EXPECT_EQ(pictureMd5(*picture), md5s[size_t(key.poc)]) << "picture " << i;
        }
        ASSERT_FALSE(navigator.nalIndex().empty());
        EXPECT_EQ(navigator.nalIndex().back().period, 1);
    }
}

// Three IDR pictures in a row, each a period of its own: each has its entry,
// so a seek to one decodes it alone.
TEST(BitstreamNavigator, ConsecutiveIdrPicturesHaveAnEntryEach)
{
    BitstreamNavigator navigator;
    ASSERT_TRUE(navigator.open(corpusPath("intra_main.bin"), false));
    const NalIndex& index = navigator.nalIndex();
    ASSERT_EQ(index.size(), 3u);
    for (int32_t i = 0; i < 3; i++) {
        // One slice segment per picture, so entry i starts at unit i and begins period i.
        EXPECT_EQ(index[size_t(i)].unitCount, i);
        EXPECT_EQ(index[size_t(i)].period, i);
    }
    const std::vector<std::string> md5s = readPictureMd5s(corpusPath("intra_main.md5"));
    ASSERT_EQ(md5s.size(), 3u);
    int finished = 0;
    navigator.onProgress = [&](int, int) { finished++; };
    for (int32_t period : { 2, 1, 0, 2 }) {
        finished = 0;
        const TComPic* picture = navigator.goTo(PictureKey { period, 0 });
        ASSERT_NE(picture, nullptr) << period;
        EXPECT_EQ(pictureMd5(*picture), md5s[size_t(period)]) << period;
        // One progress call means only the sought IDR picture was decoded, not the ones before it.
        EXPECT_EQ(finished, 1) << "pictures decoded for period " << period;
    }
}

TEST(BitstreamNavigator, CraPicturesMakeNoEntries)
{
    BitstreamNavigator navigator;
    ASSERT_TRUE(navigator.open(corpusPath("open_gop.bin")));
    ASSERT_EQ(navigator.nalIndex().size(), 1u);
    // The stream's only entry is at its start; none is added for its CRA pictures.
    EXPECT_EQ(navigator.nalIndex()[0].unitCount, 0);
    for (int poc = 1; poc <= 23; poc++)
        expectShown(navigator, navigator.next(), poc);
    EXPECT_EQ(navigator.next(), nullptr);
    for (int poc = 22; poc >= 0; poc--)
        expectShown(navigator, navigator.previous(), poc);
}

TEST(BitstreamNavigator, StreamWithoutIdrHasEmptyIndex)
{
    // open_gop.bin from its first CRA picture on, parameter sets kept.
    const std::string bytes = readFile(corpusPath("open_gop.bin"));
    std::istringstream scan(bytes);
    AnnexBReader reader(scan);
    size_t parameterSetsEnd = 0, craStart = 0;
    for (;;) {
        const std::streamoff position = scan.tellg();
        std::vector<uint8_t> payload;
        ByteStreamStats stats;
        const bool ended = reader.nextNalUnit(payload, stats);
        if (!payload.empty()) {
            // The six bits after the leading zero bit are the NAL unit type; 32 to 34 are the
            // parameter sets and 21 is a CRA picture.
            const int type = (payload[0] >> 1) & 0x3F;
            if (type >= 32 && type <= 34)
                parameterSetsEnd = size_t(scan.tellg()) - reader.lookAheadCount();
            if (type == 21) {
                craStart = size_t(position) - 3;
                break;
            }
        }
        ASSERT_FALSE(ended);
    }
    // Keeps the parameter sets and drops everything between them and the first CRA picture.
    const std::string cut = bytes.substr(0, parameterSetsEnd) + bytes.substr(craStart);
    const NalIndex index = buildNalIndex(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
    EXPECT_TRUE(index.empty());
    // With an empty index no entry can be found, even for a later position.
    EXPECT_EQ(findSeekEntry(index, 5), nullptr); // seeks start from the beginning of the file
}

TEST(BitstreamNavigator, SecondFileStartsAfresh)
{
    BitstreamNavigator navigator;
    ASSERT_TRUE(navigator.open(corpusPath("idr_periodic.bin")));
    navigator.next();
    navigator.next();
    // Reopening replaces the old index and position; ra_main has one entry and starts again at POC
    // 0.
    ASSERT_TRUE(navigator.open(corpusPath("ra_main.bin")));
    EXPECT_EQ(navigator.nalIndex().size(), 1u);
    expectShown(navigator, navigator.current(), 0);
    expectShown(navigator, navigator.next(), 1);
}

TEST(BitstreamNavigator, UnopenableFileLeavesNothingOpen)
{
    // stderr is captured so the exact open-failure message can be compared.
    testing::internal::CaptureStderr();
    BitstreamNavigator navigator;
    EXPECT_FALSE(navigator.open("/nonexistent/stream.bin"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "\nfailed to open bitstream file `/nonexistent/stream.bin' for reading\n");
    EXPECT_FALSE(navigator.isOpen());
    EXPECT_EQ(navigator.next(), nullptr);
    EXPECT_EQ(navigator.previous(), nullptr);
    // -1 is the frame index reported when nothing is open.
    EXPECT_EQ(navigator.frameIndex(), -1);
}

} // namespace
