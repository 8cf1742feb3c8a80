// zentrave-cli stats --aggregate: group sizes against the header-level
// picture list of `sizes --json` (types, TemporalIds, IRAP pictures), and
// group totals against the sums of the per-picture rows.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Corpus.h"

namespace {

std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

// Pictures per group, from sizes --json: "I"/"P"/"B", "tid N", "gop N".
std::map<std::string, int> expectedGroups(const std::string& path)
{
    const nlohmann::json doc = nlohmann::json::parse(runCli({ "sizes", path, "--json" }).output);
    std::map<std::string, int> groups;
    int gop = -1;
    for (const auto& p : doc["pictures"]) {
        const std::string slices = p["slices"];
        const std::string nal = p["nal"];
        const bool irap = nal.rfind("IDR", 0) == 0 || nal.rfind("CRA", 0) == 0 || nal.rfind("BLA", 0) == 0;
        if (irap || gop < 0)
            gop++;
        const char type = slices.find('B') != std::string::npos ? 'B'
            : slices.find('P') != std::string::npos             ? 'P'
                                                                : 'I';
        groups[std::string(1, type)]++;
        groups["tid " + std::to_string(p["tid"].get<int>())]++;
        groups["gop " + std::to_string(gop)]++;
    }
    return groups;
}

} // namespace

TEST(StatsAggregate, GroupsFollowThePictureTypesLayersAndGops)
{
    for (const char* name : { "temporal_layers.bin", "idr_periodic.bin", "open_gop.bin" }) {
        SCOPED_TRACE(name);
        const std::string path = std::string(ZENTRAVE_STREAMS) + "/" + name;
        const std::map<std::string, int> expected = expectedGroups(path);
        std::map<std::string, int> got;
        for (const char* grouping : { "type", "tid", "gop" }) {
            const CommandResult run = runCli({ "stats", path, "--aggregate", grouping });
            ASSERT_EQ(run.status, 0);
            const std::vector<std::string> rows = lines(run.output);
            ASSERT_GT(rows.size(), 1u);
            EXPECT_EQ(rows[0].rfind("group,pictures,pred_SKIP,", 0), 0u);
            for (size_t i = 1; i < rows.size(); i++) {
                const std::vector<std::string> f = splitCsv(rows[i]);
                got[f[0]] = std::stoi(f[1]);
            }
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(StatsAggregate, TotalsAreTheSumsOfThePictures)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/ra_main.bin";
    const std::vector<std::string> perPicture
        = lines(runCli({ "stats", path, "--start", "4", "--frames", "6" }).output);
    ASSERT_EQ(perPicture.size(), 7u);
    std::vector<long long> sums;
    for (size_t i = 1; i < perPicture.size(); i++) {
        const std::vector<std::string> f = splitCsv(perPicture[i]);
        sums.resize(f.size() - 2);
        for (size_t k = 2; k < f.size(); k++)
            sums[k - 2] += std::stoll(f[k]);
    }
    const CommandResult all
        = runCli({ "stats", path, "--start", "4", "--frames", "6", "--aggregate", "all", "--json" });
    ASSERT_EQ(all.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(all.output);
    ASSERT_EQ(doc["groups"].size(), 1u);
    const auto& group = doc["groups"][0];
    EXPECT_EQ(group["group"], "all");
    EXPECT_EQ(group["pictures"], 6);
    const size_t entries = group["counts"].size();
    ASSERT_EQ(sums.size(), 2 * entries);
    for (size_t i = 0; i < entries; i++) {
        EXPECT_EQ(group["counts"][i].get<long long>(), sums[i]) << i;
        EXPECT_EQ(group["areas"][i].get<long long>(), sums[entries + i]) << i;
    }
    EXPECT_GT(sums[0] + sums[1] + sums[2], 0);
    EXPECT_EQ(runCli({ "stats", path, "--aggregate", "scene" }).status, 2);
}
