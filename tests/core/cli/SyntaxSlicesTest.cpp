/*
 * Checks that syntax --slices adds a listing of each slice segment header to the plain syntax
 * output of a wavefront stream of eight three-slice pictures, and that the option is a single
 * flag. unitRows splits the output into units at lines starting with "# " and keeps the first
 * tab-separated column of each later line as the row name; the first test compares these units
 * between the plain and the --slices run.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Corpus.h"

namespace {

// Row names of every unit listed by "syntax --slices", one vector per unit.
std::vector<std::vector<std::string>> unitRows(const std::string& output, std::vector<std::string>& unitNames)
{
    std::vector<std::vector<std::string>> units;
    std::stringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) {
        // A "# " line opens a unit: its index and name are read from the text after the marker,
        // and lines before the first such header are dropped because no unit exists yet.
        if (line.rfind("# ", 0) == 0) {
            std::stringstream header(line.substr(2));
            int index;
            std::string name;
            header >> index >> name;
            unitNames.push_back(name);
            units.emplace_back();
        } else if (!units.empty()) {
            // Only the field name is kept: the text up to the first tab, or the whole line when it
            // has no tab.
            units.back().push_back(line.substr(0, line.find('\t')));
        }
    }
    return units;
}

TEST(SyntaxCommand, SlicesListEverySliceSegmentHeader)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/wpp_slices.bin";
    const CommandResult plain = runCli({ "syntax", path });
    const CommandResult result = runCli({ "syntax", path, "--slices" });
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> names, plainNames;
    const auto units = unitRows(result.output, names);
    unitRows(plain.output, plainNames);

    int slices = 0;
    for (size_t i = 0; i < units.size(); i++) {
        // Units whose name contains SEI or PS_NUT are taken to be SEI and parameter-set listings;
        // every other unit is counted as a slice segment header.
        if (names[i].find("SEI") != std::string::npos || names[i].find("PS_NUT") != std::string::npos)
            continue;
        slices++;
        ASSERT_FALSE(units[i].empty()) << names[i];
        EXPECT_EQ(units[i][0], "first_slice_segment_in_pic_flag");
        // Wavefronts: every segment ends with its entry points.
        bool entryPoints = false;
        for (const std::string& row : units[i])
            entryPoints |= row == "num_entry_point_offsets";
        EXPECT_TRUE(entryPoints) << "unit " << i;
    }
    EXPECT_EQ(slices, 8 * 3); // 8 pictures of 3 slices
    // The --slices run has exactly one more unit per slice segment than the plain run, so the
    // headers are added rather than replacing any listing.
    EXPECT_EQ(names.size(), plainNames.size() + size_t(slices));
}

TEST(SyntaxCommand, SlicesOptionRejectsUnknownWords)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/ra_main.bin";
    // A misspelt flag and a repeated flag both exit with status 2, while combining --slices with
    // --json is accepted.
    EXPECT_EQ(runCli({ "syntax", path, "--slice" }).status, 2);
    EXPECT_EQ(runCli({ "syntax", path, "--slices", "--slices" }).status, 2);
    EXPECT_EQ(runCli({ "syntax", path, "--json", "--slices" }).status, 0);
}

} // namespace
