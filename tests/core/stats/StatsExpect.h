#pragma once
// Comparing a whole counter block with the few entries a case expects.

#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "stats/gather/FrameStatistics.h"

// Entry index -> (count, area); every other entry must be zero.
using ExpectedEntries = std::map<int, std::pair<int, int>>;

inline ::testing::AssertionResult countsAre(const FrameStatistics& s, const ExpectedEntries& expected)
{
    std::string errors;
    for (int i = 0; i < StatsEntry::kCount; ++i) {
        const auto it = expected.find(i);
        const int count = it == expected.end() ? 0 : it->second.first;
        const int area = it == expected.end() ? 0 : it->second.second;
        if (s.counts[i] != count || s.areas[i] != area)
            errors += " entry " + std::to_string(i) + ": got " + std::to_string(s.counts[i]) + "/"
                + std::to_string(s.areas[i]) + ", want " + std::to_string(count) + "/" + std::to_string(area)
                + ";";
    }
    if (errors.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << errors;
}
