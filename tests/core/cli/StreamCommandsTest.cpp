// The stream-analysis commands on corpus streams, checked against the
// manifest and the encoder options the streams were made with, and a leaky
// bucket worked out by hand.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/Corpus.h"

namespace {

using nlohmann::json;

std::string corpus(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

// headers_aud_hrd.bin: --hrd --vbv-bufsize 2000 --vbv-maxrate 1000, BT.709 colour, 8 pictures.
TEST(StreamCommands, SummaryFollowsTheEncoderOptions)
{
    const CommandResult result = runCli({ "summary", corpus("headers_aud_hrd.bin"), "--json" });
    ASSERT_EQ(result.status, 0);
    const json s = json::parse(result.output);
    EXPECT_EQ(s["width"], 416);
    EXPECT_EQ(s["height"], 240);
    EXPECT_EQ(s["chromaFormat"], "4:2:0");
    EXPECT_EQ(s["bitDepthLuma"], 8);
    EXPECT_EQ(s["profile"], "Main");
    EXPECT_EQ(s["pictures"], 8);
    EXPECT_EQ(s["hrd"]["bitrate"], 1000000.0);
    EXPECT_EQ(s["hrd"]["cpbSize"], 2000000.0);
    EXPECT_EQ(s["colour"]["primaries"], 1);
    EXPECT_EQ(s["colour"]["transfer"], 1);
    EXPECT_EQ(s["colour"]["matrix"], 1);
    // --keyint 5 --min-keyint 5: an IRAP picture every 5 pictures.
    const json p = json::parse(runCli({ "summary", corpus("idr_periodic.bin"), "--json" }).output);
    EXPECT_EQ(p["gop"]["min"], 5);
    EXPECT_EQ(p["gop"]["max"], 5);
    EXPECT_EQ(p["irapPictures"], 4);
}

// ra_main.bin through a 50 kbit/s bucket of 40 kbit: the first removal at
// 40000 / 50000 = 0.8 s with the buffer just full (the IDR picture's 4556
// bytes, 36448 bits, by 0.729 s, then 3552 bits of the next); that next
// picture (2518 bytes, 20144 bits) arrives until 0.729 + 0.403 s but is due
// at 0.84 s: an underflow.
TEST(StreamCommands, LeakyBucketFlagsUnderflow)
{
    const CommandResult result = runCli({ "hrd", corpus("ra_main.bin"), "--json", "--bitrate", "50000",
        "--cpb-size", "40000", "--fps", "25" });
    ASSERT_EQ(result.status, 0);
    const json h = json::parse(result.output);
    EXPECT_EQ(h["source"], "leaky bucket");
    ASSERT_FALSE(h["underflows"].empty());
    EXPECT_EQ(h["underflows"][0], 1);
    EXPECT_NEAR(h["units"][0]["removal"].get<double>(), 0.8, 1e-9);
    EXPECT_NEAR(h["units"][0]["before"].get<double>(), 40000, 1e-6);
    EXPECT_NEAR(h["units"][0]["after"].get<double>(), 3552, 1e-6);
    EXPECT_TRUE(h["overflows"].empty());
    EXPECT_NEAR(h["units"][0]["arrivalEnd"].get<double>(), 36448 / 50000.0, 1e-9);
    // No HRD in the stream and no bucket given: a failed check.
    EXPECT_EQ(runCli({ "hrd", corpus("ra_main.bin") }).status, 1);
    EXPECT_EQ(runCli({ "hrd", corpus("ra_main.bin"), "--bitrate", "50000" }).status, 2);
}

TEST(StreamCommands, NalsJsonCarriesSliceFields)
{
    const json n = json::parse(runCli({ "nals", corpus("wpp_slices.bin"), "--json" }).output);
    int slices = 0, addressed = 0;
    for (const json& unit : n["units"]) {
        if (!unit.contains("slice"))
            continue;
        slices++;
        addressed += unit["slice"]["sliceSegmentAddress"].get<int>() > 0;
        EXPECT_GE(unit["slice"]["qp"].get<int>(), 0);
    }
    // --slices 3: three slices per picture, two of them past the first CTU.
    EXPECT_EQ(slices, 3 * 8);
    EXPECT_EQ(addressed, 2 * 8);
}

} // namespace
