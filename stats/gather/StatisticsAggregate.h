#pragma once
// Coding statistics summed over a range of pictures: the whole stream, each
// GOP (an IRAP picture and the pictures after it in decoding order up to the
// next IRAP), each picture type (the highest slice type of the picture: B
// over P over I) or each TemporalId. Totals are 64-bit: a long stream's areas
// overflow the per-picture counters.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stats/gather/FrameStatistics.h"

class TComPic;

enum class StatsGrouping { All, Gop, Type, TemporalId };

// Parses "all", "gop", "type", "tid"; false for anything else.
bool parseStatsGrouping(const std::string& text, StatsGrouping& grouping);

// What places a picture in a group.
struct PictureGroupKey {
    int gop = 0; // IRAP pictures before it in decoding order, minus one (0 before the first)
    char type = 'I'; // 'I', 'P' or 'B'
    int temporalId = 0;
};

// Type and TemporalId of a decoded picture; gop is left for the caller.
PictureGroupKey pictureKey(const TComPic& picture);
bool isIrapPicture(const TComPic& picture);

struct StatsTotals {
    int pictures = 0;
    int64_t counts[StatsEntry::kCount] = {};
    int64_t areas[StatsEntry::kCount] = {};
    void add(const FrameStatistics& statistics);
    // Into a chart's counters (saturating), keeping its settings.
    void copyTo(FrameStatistics& statistics) const;
};

class StatisticsAggregate {
public:
    explicit StatisticsAggregate(StatsGrouping grouping = StatsGrouping::All)
        : m_grouping(grouping)
    {
    }
    void add(const PictureGroupKey& key, const FrameStatistics& statistics);
    // Groups in order of their label's key: "all"; "gop 0", "gop 1"...; "I", "P", "B"; "tid 0"...
    std::vector<std::pair<std::string, StatsTotals>> groups() const;

private:
    StatsGrouping m_grouping;
    std::map<int, StatsTotals> m_groups;
};
