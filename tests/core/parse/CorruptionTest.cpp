// Damaged slice data (flipped bits, truncated streams) never crashes or hangs
// the parser, and the damage shows in the parse verdict.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "StreamDecoder.h"

namespace {

// Byte range of one NAL unit in an Annex B stream: begin is the header byte after 00 00 01, and
// end is exclusive and stays 0 until the next start code or the end of the stream closes the span.
struct NalSpan {
    size_t begin = 0; // first byte after the start code
    size_t end = 0;
    uint32_t type = 0;
};

std::vector<uint8_t> readStream(const std::string& name)
{
    std::ifstream file(std::string(ZENTRAVE_STREAMS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Scans for 00 00 01 start codes and keeps units whose type is below 32, the HEVC slice segment
// types; a 4-byte start code leaves its leading zero at the end of the previous span.
std::vector<NalSpan> vclNalUnits(const std::vector<uint8_t>& bytes)
{
    std::vector<NalSpan> units;
    // i + 3 < size guarantees the header byte at i + 3 exists, so a start code in the last three
    // bytes is ignored.
    for (size_t i = 0; i + 3 < bytes.size(); i++) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        if (!units.empty() && units.back().end == 0)
            units.back().end = i;
        NalSpan span;
        span.begin = i + 3;
        // The type is bits 1 to 6 of the first header byte: 0x26 gives (38 >> 1) & 63 = 19.
        span.type = (bytes[i + 3] >> 1) & 0x3f;
        units.push_back(span);
        // With the loop's increment, scanning resumes at the header byte, so the start code's
        // bytes are not matched again.
        i += 2;
    }
    if (!units.empty() && units.back().end == 0)
        units.back().end = bytes.size();
    std::vector<NalSpan> vcl;
    for (const NalSpan& span : units) {
        if (span.type < 32)
            vcl.push_back(span);
    }
    return vcl;
}

// Faults the parser reported over the whole (damaged) stream.
uint64_t parseFaults(const std::vector<uint8_t>& bytes, int& pictures)
{
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    StreamDecoder decoder;
    pictures = 0;
    decoder.onPictureFinished = [&](TComPic&) { pictures++; };
    decoder.decode(stream);
    return decoder.driver().decoder.parseVerdict().faults();
}

const char* const kStreams[] = {"ra_main.bin", "wpp_slices.bin", "cu_lossless.bin", "main444_8.bin",
                                "main422_10.bin", "tskip_signhide.bin"};

} // namespace

TEST(ParseCorruption, FlippedSliceDataBitsAreSurvivedAndReported)
{
    for (const char* name : kStreams) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> original = readStream(name);
        ASSERT_FALSE(original.empty());
        const std::vector<NalSpan> slices = vclNalUnits(original);
        ASSERT_FALSE(slices.empty());
        int cleanPictures = 0;
        // The undamaged stream must parse with no faults, so any fault counted later comes from
        // the flipped bits; its picture count also bounds the damaged run.
        ASSERT_EQ(parseFaults(original, cleanPictures), 0u);

        for (uint32_t seed = 1; seed <= 3; seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            std::mt19937 random(seed);
            // Each seed starts from a fresh copy, so flips from earlier seeds do not add up.
            std::vector<uint8_t> damaged = original;
            // Bits in the back half of slice NAL units: slice data, not headers.
            for (int flip = 0; flip < 24; flip++) {
                const NalSpan& span = slices[random() % slices.size()];
                const size_t half = (span.end - span.begin) / 2;
                if (half == 0)
                    continue;
                // The position lies in [begin + half, begin + 2 * half), inside the span: begin
                // 100 and end 151 give half 25 and positions 125 to 149. Spans under 2 bytes give
                // half 0 and are skipped, which avoids a modulo by zero.
                const size_t position = span.begin + half + random() % half;
                damaged[position] ^= uint8_t(1u << (random() % 8));
            }
            int pictures = 0;
            const uint64_t faults = parseFaults(damaged, pictures);
            EXPECT_GT(faults, 0u);
            EXPECT_LE(pictures, cleanPictures + 1);
        }
    }
}

TEST(ParseCorruption, TruncatedStreamsEndInexactly)
{
    for (const char* name : kStreams) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> original = readStream(name);
        const std::vector<NalSpan> slices = vclNalUnits(original);
        ASSERT_FALSE(slices.empty());
        // Inside the last slice NAL unit, and inside one near the middle.
        const NalSpan& last = slices.back();
        const NalSpan& middle = slices[slices.size() / 2];
        // Cuts two thirds into the last VCL unit (begin 1000, end 1300 gives 1200) and half way
        // into the middle one; with a single VCL unit, both cuts fall in the same unit.
        for (size_t cut : {last.begin + (last.end - last.begin) * 2 / 3, middle.begin + (middle.end - middle.begin) / 2}) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const std::vector<uint8_t> truncated(original.begin(), original.begin() + long(cut));
            int pictures = 0;
            EXPECT_GT(parseFaults(truncated, pictures), 0u);
            // Pictures finished before the cut must still be delivered.
            EXPECT_GT(pictures, 0);
        }
    }
}
