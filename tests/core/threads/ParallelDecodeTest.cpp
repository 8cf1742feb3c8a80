// Decoding on several threads gives what one thread gives: every picture,
// every error record and every parse counter, on clean streams (wavefronts
// with slices, tiles, dependent slice segments, B pictures) and on damaged
// ones, where a fault in one row must cut the slice segment exactly where a
// single thread stops, and where a later slice segment rewrites rows the
// loop filters have already taken from the first. With several threads a
// picture starts while the one before it is still decoding: the log lines
// come out as one thread gives them too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "StreamDecoder.h"
#include "common/TComPic.h"
#include "support/Corpus.h"
#include "support/PictureMd5.h"

namespace {

struct Outcome {
    bool decodable = false;
    std::vector<std::string> md5s; // output order
    std::vector<std::string> records;
    std::vector<uint64_t> verdict;
    std::vector<std::string> logLines; // decoding times left out
    uint64_t overlapped = 0; // pictures started while the previous one decoded
    uint64_t madeAhead = 0; // picture buffers made ahead by an idle member
    size_t buffers = 0; // most picture buffers held at an output
};

Outcome decodeBytes(const std::string& bytes, int threads)
{
    std::istringstream stream(bytes);
    StreamDecoder decoder;
    decoder.driver().threads = threads;
    Outcome outcome;
    decoder.driver().decoder.report().setLogSink([&outcome](LogChannel channel, const std::string& text) {
        static const std::regex decodeTime("\\[DT +[0-9.]+\\]");
        outcome.logLines.push_back(std::string(channel == LogChannel::Note ? "N " : "W ")
            + std::regex_replace(text, decodeTime, "[DT]"));
    });
    decoder.onPictureOutput = [&](TComPic& picture) {
        outcome.md5s.push_back(pictureMd5(picture));
        const PictureList& list = decoder.driver().decoder.pictureList();
        outcome.buffers = std::max(outcome.buffers, list.size() + list.spareCount());
    };
    outcome.decodable = decoder.decode(stream);
    const TDecTop& core = decoder.driver().decoder;
    EXPECT_EQ(core.threadCount(), threads);
    for (const DecodeRecord& record : core.report().records())
        outcome.records.push_back(formatRecord(record));
    const ParseVerdict& v = core.parseVerdict();
    outcome.verdict = { v.segments, v.ctusParsed, v.missingSegmentEnds, v.earlySegmentEnds,
        v.missingSubsetEndBits, v.substreamsWithUnreadData, v.substreamOverReads, v.substreamMismatches,
        v.trailingByteMessages };
    outcome.overlapped = core.overlappedPictures();
    outcome.madeAhead = core.buffersMadeAhead();
    return outcome;
}

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool quick() { return std::getenv("ZENTRAVE_QUICK") != nullptr; }

std::string corpusPath(const std::string& name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }
std::string conformancePath(const std::string& name)
{
    return std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance/" + name;
}

void expectSameOutcome(const Outcome& one, const Outcome& many)
{
    EXPECT_EQ(many.decodable, one.decodable);
    EXPECT_EQ(many.md5s, one.md5s);
    EXPECT_EQ(many.records, one.records);
    EXPECT_EQ(many.verdict, one.verdict);
    EXPECT_EQ(many.logLines, one.logLines);
}

// Slice segment NAL units of an Annex B stream: offset of the first
// payload byte after the two-byte header, and the unit's end.
struct UnitSpan {
    size_t payload = 0;
    size_t end = 0;
};

std::vector<UnitSpan> sliceUnits(const std::string& bytes)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= bytes.size(); i++)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    std::vector<UnitSpan> units;
    for (size_t k = 0; k < starts.size(); k++) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : bytes.size();
        while (end > starts[k] && bytes[end - 1] == 0)
            end--;
        const int type = (uint8_t(bytes[starts[k]]) >> 1) & 0x3f;
        if (type <= 21 && !(type >= 10 && type <= 15))
            units.push_back({ starts[k] + 2, end });
    }
    return units;
}

enum class Damage { None, Flip, ZeroRun, Truncate, Drop };

// Damages the unit at a position in its payload (a fraction of it).
void damage(std::string& bytes, const UnitSpan& span, double fraction, Damage kind)
{
    const size_t at = span.payload + size_t(double(span.end - span.payload) * fraction);
    switch (kind) {
    case Damage::None:
        break;
    case Damage::Flip:
        bytes[at] = char(uint8_t(bytes[at]) ^ 0x5a);
        bytes[at + 1] = char(uint8_t(bytes[at + 1]) ^ 0xff);
        break;
    case Damage::ZeroRun:
        for (size_t i = at; i < at + 24 && i < span.end; i++)
            bytes[i] = char(0x80);
        break;
    case Damage::Truncate:
        bytes.erase(at, span.end - at);
        break;
    case Damage::Drop:
        bytes.erase(span.payload - 5, span.end - (span.payload - 5));
        break;
    }
}

} // namespace

TEST(ParallelDecode, CleanStreamsGiveTheirReferencePicturesOnEveryThreadCount)
{
    // Wavefronts with three slices, B pyramids with and without wavefronts,
    // weighted prediction, 10 bits, periodic IDR pictures.
    const char* corpus[] = { "wpp_slices.bin", "ra_main.bin", "no_wpp.bin", "weighted_bipred.bin", "main10.bin",
        "idr_periodic.bin" };
    for (const char* name : corpus) {
        SCOPED_TRACE(name);
        const std::string path = corpusPath(name);
        const std::vector<std::string> expected = readPictureMd5s(path.substr(0, path.size() - 4) + ".md5");
        ASSERT_FALSE(expected.empty());
        const std::string bytes = readBytes(path);
        const Outcome one = decodeBytes(bytes, 1);
        EXPECT_EQ(one.md5s, expected);
        for (int threads : { 2, 3 }) {
            SCOPED_TRACE(threads);
            expectSameOutcome(one, decodeBytes(bytes, threads));
        }
    }
}

TEST(ParallelDecode, PicturesOfSingleSegmentStreamsOverlap)
{
    // One slice per picture, with wavefronts or without (the picture's one
    // lane then runs beside the next picture): pictures start while the one before
    // them finishes, P and B pictures waiting for its rows (a picture
    // concealed from as soon as it is finished is waited for instead). In
    // the low-delay stream every picture leaves the output queue as soon as
    // it is finished: it is handed out once the next one has started.
    // Meanwhile an idle thread makes the buffers of the next pictures.
    const struct {
        const char* stream;
        bool conformance;
    } cases[] = { { "hd1080.bin", false }, { "no_wpp.bin", false }, { "ENTP_C_Qualcomm_1.bit", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        const std::string bytes = readBytes(c.conformance ? conformancePath(c.stream) : corpusPath(c.stream));
        if (bytes.empty() && c.conformance)
            continue;
        ASSERT_FALSE(bytes.empty());
        const Outcome one = decodeBytes(bytes, 1);
        EXPECT_EQ(one.overlapped, 0u);
        ASSERT_GT(one.md5s.size(), 2u);
        for (int threads : { 2, 3 }) {
            SCOPED_TRACE(threads);
            const Outcome many = decodeBytes(bytes, threads);
            expectSameOutcome(one, many);
            EXPECT_GT(many.overlapped, 0u);
            // The first pictures' buffers are made ahead, no more than one
            // thread makes.
            EXPECT_GT(many.madeAhead, 0u);
            EXPECT_EQ(many.buffers, one.buffers);
        }
    }
}

TEST(ParallelDecode, ConformanceWavefrontsTilesAndDependentSegmentsMatchOneThread)
{
    // Wavefronts with slices and dependent slice segments ending inside rows,
    // entry point offsets, tiles with and without wavefronts.
    std::vector<std::string> names = { "WPP_B_ericsson_MAIN_2.bit", "WPP_F_ericsson_MAIN_2.bit",
        "DSLICE_A_HHI_5.bit", "ENTP_A_QUALCOMM_1.bit", "TILES_A_Cisco_2.bit", "TILES_B_Cisco_1.bit" };
    if (quick())
        names = { "WPP_B_ericsson_MAIN_2.bit", "WPP_F_ericsson_MAIN_2.bit" };
    int present = 0;
    for (const std::string& name : names) {
        const std::string bytes = readBytes(conformancePath(name));
        if (bytes.empty())
            continue;
        present++;
        SCOPED_TRACE(name);
        const Outcome one = decodeBytes(bytes, 1);
        EXPECT_TRUE(one.decodable);
        EXPECT_FALSE(one.md5s.empty());
        EXPECT_TRUE(one.records.empty());
        expectSameOutcome(one, decodeBytes(bytes, 2));
    }
    if (!present)
        GTEST_SKIP() << "no conformance streams";
}

TEST(ParallelDecode, DamagedStreamsGiveOneThreadsRecordsAndPictures)
{
    // Damage inside one slice segment's data: the rows below the fault have
    // been decoded by other threads by the time it is found, and rows of the
    // next picture wait for rows of this one that will never be decoded.
    // A dropped unit loses a picture later ones predict from.
    const struct {
        const char* stream;
        bool conformance;
        int unit; // slice segment unit, counted from the first
        double at; // position in its payload
        Damage damage;
    } cases[] = {
        { "wpp_slices.bin", false, 0, 0.5, Damage::Flip },
        { "wpp_slices.bin", false, 1, 0.3, Damage::ZeroRun },
        { "wpp_slices.bin", false, 4, 0.6, Damage::Truncate },
        { "wpp_slices.bin", false, 9, 0.2, Damage::Flip },
        { "hd1080.bin", false, 0, 0.1, Damage::Flip },
        { "hd1080.bin", false, 1, 0.3, Damage::ZeroRun },
        { "hd1080.bin", false, 3, 0.5, Damage::Truncate },
        { "hd1080.bin", false, 2, 0.0, Damage::Drop },
        { "wpp_slices.bin", false, 3, 0.0, Damage::Drop },
        // Without wavefronts: the next picture runs beside the damaged one.
        { "no_wpp.bin", false, 1, 0.4, Damage::Flip },
        { "no_wpp.bin", false, 2, 0.5, Damage::Truncate },
        { "no_wpp.bin", false, 5, 0.3, Damage::ZeroRun },
        { "no_wpp.bin", false, 1, 0.0, Damage::Drop },
        { "WPP_A_ericsson_MAIN_2.bit", true, 0, 0.4, Damage::Flip },
        { "WPP_A_ericsson_MAIN_2.bit", true, 2, 0.5, Damage::Truncate },
        { "WPP_D_ericsson_MAIN_2.bit", true, 3, 0.3, Damage::ZeroRun },
        { "WPP_F_ericsson_MAIN_2.bit", true, 5, 0.7, Damage::Flip },
    };
    int run = 0;
    for (const auto& c : cases) {
        if (quick() && c.conformance)
            continue;
        std::string bytes = readBytes(c.conformance ? conformancePath(c.stream) : corpusPath(c.stream));
        if (bytes.empty())
            continue;
        SCOPED_TRACE(testing::Message() << c.stream << " unit " << c.unit << " at " << c.at);
        const std::vector<UnitSpan> units = sliceUnits(bytes);
        ASSERT_LT(size_t(c.unit), units.size());
        damage(bytes, units[size_t(c.unit)], c.at, c.damage);
        const Outcome one = decodeBytes(bytes, 1);
        // The damage must show, or the case proves nothing.
        EXPECT_FALSE(one.records.empty());
        for (int threads : { 2, 3 }) {
            SCOPED_TRACE(threads);
            expectSameOutcome(one, decodeBytes(bytes, threads));
        }
        run++;
    }
    EXPECT_GT(run, 0);
}

TEST(ParallelDecode, LaterSegmentRewritingFilteredRowsGivesOneThreadsPictures)
{
    // hd1080.bin has one wavefront slice per picture. A copy of a slice unit
    // with first_slice_segment_in_pic_flag cleared follows it: read as a later
    // segment of the same picture, it rewrites CTUs of rows that the threaded
    // decoder has already filtered while the first segment was decoded.
    const std::string original = readBytes(corpusPath("hd1080.bin"));
    ASSERT_FALSE(original.empty());
    const std::vector<UnitSpan> units = sliceUnits(original);
    std::vector<int> copied = { 1, 2, 3 };
    if (quick())
        copied = { 1 };
    for (int unit : copied) {
        SCOPED_TRACE(testing::Message() << "copy of unit " << unit);
        ASSERT_LT(size_t(unit), units.size());
        const UnitSpan span = units[size_t(unit)];
        std::string copy
            = std::string("\0\0\1", 3) + original.substr(span.payload - 2, span.end - span.payload + 2);
        copy[5] = char(uint8_t(copy[5]) & 0x7f);
        const std::string bytes = original.substr(0, span.end) + copy + original.substr(span.end);
        const Outcome one = decodeBytes(bytes, 1);
        EXPECT_FALSE(one.records.empty());
        for (int threads : { 2, 3 }) {
            SCOPED_TRACE(threads);
            expectSameOutcome(one, decodeBytes(bytes, threads));
        }
    }
}

TEST(ParallelDecode, NoBufferIsMadeAheadOfAPictureThatNeverComes)
{
    // The first three pictures of a wavefront stream whose list holds five:
    // one thread makes a buffer for each. With more threads the second and
    // third are made ahead, and none for a fourth picture: the third
    // picture's slice is known to be the last unit read.
    const std::string stream = readBytes(corpusPath("hd1080.bin"));
    const std::vector<UnitSpan> units = sliceUnits(stream);
    ASSERT_GT(units.size(), 3u);
    const std::string bytes = stream.substr(0, units[2].end);
    const Outcome one = decodeBytes(bytes, 1);
    ASSERT_EQ(one.md5s.size(), 3u);
    for (int threads : { 2, 3 }) {
        SCOPED_TRACE(threads);
        const Outcome many = decodeBytes(bytes, threads);
        expectSameOutcome(one, many);
        EXPECT_EQ(many.madeAhead, 2u);
    }
}

TEST(ParallelDecode, IdrPictureStartsWhileThePictureBeforeItDecodes)
{
    // Low-delay P pictures in one wavefront slice each, an IDR picture every
    // 12: the list is emptied at the IDR picture (the 13th) while the picture
    // before it still decodes; that one is finished and output afterwards,
    // its buffer and those it reads (its reference, the picture it is
    // concealed from when damaged) kept until then.
    const std::string stream = readBytes(std::string(ZENTRAVE_SHARED_STREAMS) + "/real/bbb1080_50f.bin");
    if (stream.empty())
        GTEST_SKIP() << "no shared streams";
    const std::vector<UnitSpan> units = sliceUnits(stream);
    ASSERT_GT(units.size(), 14u);
    const struct {
        int unit;
        double at;
        Damage damage;
    } cases[] = { { 0, 0.0, Damage::None }, { 11, 0.4, Damage::Flip }, { 11, 0.2, Damage::Truncate },
        { 10, 0.0, Damage::Drop } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " damage " << int(c.damage));
        std::string bytes = stream.substr(0, units[14].payload - 2 - 3); // the first 14 pictures
        damage(bytes, units[size_t(c.unit)], c.at, c.damage);
        const Outcome one = decodeBytes(bytes, 1);
        EXPECT_EQ(one.records.empty(), c.damage == Damage::None);
        for (int threads : { 2, 3 }) {
            SCOPED_TRACE(threads);
            const Outcome many = decodeBytes(bytes, threads);
            expectSameOutcome(one, many);
            if (c.damage == Damage::None) {
                ASSERT_EQ(one.md5s.size(), 14u);
                EXPECT_EQ(many.overlapped, 13u); // every picture after the first
            }
        }
    }
}
