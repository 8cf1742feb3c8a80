// Bits per coding unit: over every slice segment of the corpus and of the
// conformance streams the core decodes, the coding
// units' bits with their CTUs' own (SAO parameters, end flags, the engine's
// start) fill the segment's data to within the bits after its last end
// flag, on one thread and with wavefront rows on two.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "StreamDecoder.h"
#include "analysis/AnalysisCapture.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"
#include "streaminfo/UnitSyntax.h"
#include "support/Corpus.h"

namespace {

// What the file says of one slice segment NAL unit.
struct SegmentSize {
    bool firstInPicture = false;
    int poc = 0;
    double dataBits = 0; // slice data after the header, emulation prevention removed
};

std::vector<SegmentSize> segmentSizes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    AnnexBReader reader(file);
    NalUnitSequence units(reader);
    UnitSyntaxReader syntaxReader;
    std::vector<uint8_t> stored;
    std::vector<SegmentSize> sizes;
    while (units.next(stored)) {
        InputNALUnit nal;
        nal.bitstream.payload() = stored;
        parseNalUnit(nal);
        const UnitSyntax syntax = syntaxReader.read(nal);
        if (!syntax.isSlice)
            continue;
        // The header ends with its last element and the alignment bits after it.
        uint32_t headerEnd = 0;
        for (size_t i = 0; i < syntax.record.size(); i++)
            headerEnd = std::max(headerEnd, syntax.record.bits(i).offset + syntax.record.bits(i).length);
        const size_t headerBytes = headerEnd / 8 + 1;
        size_t emulation = 0;
        int zeros = 0;
        for (size_t i = 2; i < stored.size(); i++) {
            if (zeros >= 2 && stored[i] == 3) {
                if (i >= headerBytes)
                    emulation++;
                zeros = 0;
                continue;
            }
            zeros = stored[i] == 0 ? zeros + 1 : 0;
        }
        SegmentSize size;
        size.firstInPicture = syntax.slice.firstSliceSegmentInPic;
        size.poc = syntax.slice.poc;
        size.dataBits = 8.0 * double(stored.size() - headerBytes - emulation);
        sizes.push_back(size);
    }
    return sizes;
}

struct SegmentBits {
    double bits = 0;
    int substreams = 0;
};

struct CountedPicture {
    int poc = 0;
    std::map<uint32_t, SegmentBits> segments; // by their first CTU
};

// The pictures decoded, in decoding order; none for a stream the core cannot decode.
std::vector<CountedPicture> countedBits(const std::string& path, int threads)
{
    AnalysisCapture capture;
    std::ifstream file(path, std::ios::binary);
    StreamDecoder decoder;
    decoder.driver().threads = threads;
    decoder.driver().decoder.report().setLogSink([](LogChannel, const std::string&) {});
    decoder.driver().decoder.setAnalysisCapture(&capture);
    const bool decodable = decoder.decode(file) && !decoder.driver().decoder.fatalError();
    decoder.driver().decoder.setAnalysisCapture(nullptr);
    if (!decodable)
        return {};

    std::vector<CountedPicture> pictures;
    for (const auto& record : capture.records()) {
        CountedPicture picture;
        picture.poc = record->poc();
        std::map<uint32_t, SegmentBits>& segments = picture.segments;
        for (const CtuBits& ctu : record->ctus()) {
            if (!ctu.parsed)
                continue;
            SegmentBits& segment = segments[ctu.segmentStart];
            segment.bits += ctu.total();
            segment.substreams += ctu.firstOfSubstream ? 1 : 0;
            for (const CuBits& cu : ctu.cus) {
                EXPECT_GT(cu.prediction, 0.0);
                EXPECT_GE(cu.residual, 0.0);
            }
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Checks every slice segment of the decoded pictures; returns how many.
// skipped: slice segments of pictures the decoder passed over (random
// access skips, reserved types).
int checkStream(const std::string& path, int threads, size_t& skipped)
{
    const std::vector<SegmentSize> sizes = segmentSizes(path);
    const std::vector<CountedPicture> pictures = countedBits(path, threads);
    size_t next = 0;
    int checked = 0;
    skipped = 0;
    for (size_t p = 0; p < pictures.size(); p++) {
        while (next < sizes.size() && !(sizes[next].firstInPicture && sizes[next].poc == pictures[p].poc)) {
            next++;
            skipped++;
        }
        for (const auto& [start, segment] : pictures[p].segments) {
            if (next >= sizes.size()) {
                ADD_FAILURE() << "picture " << p << " (POC " << pictures[p].poc << ") is not in the stream";
                return checked;
            }
            // What each substream has after its end flag: the alignment
            // after the stop bit (0 to 7 bits), less the fraction of the
            // last interval (up to log2(510 / 254) bits).
            const double tail = sizes[next].dataBits - segment.bits;
            EXPECT_GT(tail, -1.006 * segment.substreams) << "picture " << p << " segment at CTU " << start;
            EXPECT_LE(tail, 7.0 * segment.substreams) << "picture " << p << " segment at CTU " << start;
            next++;
            checked++;
        }
    }
    skipped += sizes.size() - next;
    return checked;
}

class BitAccounting : public ::testing::TestWithParam<int> { };

TEST_P(BitAccounting, CodingUnitsFillEverySliceSegment)
{
    const int threads = GetParam();
    const bool quick = std::getenv("ZENTRAVE_QUICK") != nullptr;
    int checkedSegments = 0;
    for (const CorpusStream& stream : loadCorpus()) {
        if (quick && stream.width * stream.height > 416 * 240)
            continue;
        SCOPED_TRACE(stream.name);
        size_t skipped = 0;
        checkedSegments += checkStream(stream.path, threads, skipped);
        EXPECT_EQ(skipped, 0u);
    }
    EXPECT_GT(checkedSegments, 100);
}

INSTANTIATE_TEST_SUITE_P(Threads, BitAccounting, ::testing::Values(1, 2));

TEST(BitAccountingConformance, CodingUnitsFillEverySliceSegment)
{
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";
    const std::vector<std::string> names = bitstreamNames(folder);
    if (names.empty())
        GTEST_SKIP() << "no conformance streams in " << folder;
    const bool quick = std::getenv("ZENTRAVE_QUICK") != nullptr;
    int checked = 0;
    for (size_t i = 0; i < names.size(); i++) {
        if (quick && i % 10)
            continue;
        SCOPED_TRACE(names[i]);
        size_t skipped = 0;
        checked += checkStream(folder + "/" + names[i], 1, skipped);
    }
    EXPECT_GT(checked, 0);
}

} // namespace
