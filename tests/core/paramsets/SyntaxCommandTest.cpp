// zentrave-cli syntax: text and JSON listings of parameter set records and SEI messages.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "support/Corpus.h"

using nlohmann::json;

namespace {

// The value of the first row with the name in a unit's rows.
json rowValue(const json& unit, const std::string& name)
{
    // Only the first matching row counts, and "missing" is returned instead of null, so an absent
    // row fails both the value checks and the null check meant for marker rows.
    for (const json& row : unit["rows"]) {
        if (row["name"] == name)
            return row["value"];
    }
    return "missing";
}

} // namespace

TEST(SyntaxCommand, JsonListsRecordsAndHashes)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/qp_delta_offsets.bin";
    const CommandResult result = runCli({ "syntax", path, "--json" });
    ASSERT_EQ(result.status, 0);
    const json document = json::parse(result.output);
    ASSERT_TRUE(document["units"].is_array());

    int vps = 0, sps = 0, pps = 0, hashes = 0;
    for (const json& unit : document["units"]) {
        // NAL unit types 32, 33 and 34 are VPS, SPS and PPS.
        const int type = unit["type"];
        if (type == 32)
            vps++;
        if (type == 33) {
            sps++;
            EXPECT_EQ(rowValue(unit, "pic_width_in_luma_samples"), 416);
            // A marker row such as profile_tier_level() has a JSON null value.
            EXPECT_TRUE(rowValue(unit, "profile_tier_level()").is_null());
        }
        if (type == 34) {
            pps++;
            EXPECT_EQ(rowValue(unit, "pps_cb_qp_offset"), -2);
            EXPECT_EQ(rowValue(unit, "pps_cr_qp_offset"), 3);
        }
        // A unit without an "sei" field iterates an empty array; payload type 132 is the decoded
        // picture hash.
        for (const json& message : unit.value("sei", json::array())) {
            if (message["payloadType"] == 132) {
                hashes++;
                EXPECT_EQ(message["name"], "Decoded picture hash");
                EXPECT_EQ(message["hash"]["method"], "MD5");
                // One MD5 per colour component, each 32 hex digits for 16 bytes.
                ASSERT_EQ(message["hash"]["values"].size(), 3u);
                EXPECT_EQ(message["hash"]["values"][0].get<std::string>().size(), 32u);
            }
        }
    }
    EXPECT_GE(vps, 1);
    EXPECT_GE(sps, 1);
    EXPECT_GE(pps, 1);
    EXPECT_EQ(hashes, 8); // one per picture
}

TEST(SyntaxCommand, TextShowsMarkerRowsWithEmptyValues)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/hash_crc.bin";
    const CommandResult result = runCli({ "syntax", path });
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(
        result.output.find("# 0 VPS_NUT (type 32)\nvps_video_parameter_set_id\t0\n"), std::string::npos);
    // A marker row prints its name, a tab and an empty value.
    EXPECT_NE(result.output.find("\nprofile_tier_level()\t\n"), std::string::npos);
    EXPECT_NE(result.output.find("\nSEI\t132\tDecoded picture hash\tsize 7\nhash\tCRC\t"), std::string::npos);
}

TEST(SyntaxCommand, BadUsage)
{
    // Exit status 2 covers a missing path, an unknown output option and a file that cannot be
    // opened.
    EXPECT_EQ(runCli({ "syntax" }).status, 2);
    EXPECT_EQ(runCli({ "syntax", std::string(ZENTRAVE_STREAMS) + "/ra_main.bin", "--xml" }).status, 2);
    EXPECT_EQ(runCli({ "syntax", "/nonexistent/stream.bin" }).status, 2);
}
