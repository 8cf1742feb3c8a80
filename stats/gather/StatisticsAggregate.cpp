/*
 * Sums per-picture statistics into 64-bit totals, either as one StatsTotals or as a map of them
 * keyed by GOP index, type slot or TemporalId. It also builds those keys from a decoded picture's
 * slices. copyTo narrows the totals back into a FrameStatistics so the chart can show them.
 */
#include "stats/gather/StatisticsAggregate.h"

#include <algorithm>
#include <limits>

#include "common/TComPic.h"
#include "common/TComSlice.h"

bool parseStatsGrouping(const std::string& text, StatsGrouping& grouping)
{
    static const std::pair<const char*, StatsGrouping> names[]
        = { { "all", StatsGrouping::All }, { "gop", StatsGrouping::Gop }, { "type", StatsGrouping::Type },
              { "tid", StatsGrouping::TemporalId } };
    for (const auto& n : names) {
        if (text == n.first) {
            grouping = n.second;
            return true;
        }
    }
    return false;
}

PictureGroupKey pictureKey(const TComPic& picture)
{
    PictureGroupKey key;
    key.temporalId = int(picture.temporalLayer());
    // The type starts at 'I'; any B slice makes it 'B', and a P slice raises only an 'I', so a
    // picture with both P and B slices is 'B'.
    for (uint32_t i = 0; i < picture.sliceCount(); i++) {
        const TComSlice* slice = picture.slice(i);
        if (!slice)
            continue;
        if (slice->isInterB())
            key.type = 'B';
        else if (slice->isInterP() && key.type == 'I')
            key.type = 'P';
    }
    return key;
}

bool isIrapPicture(const TComPic& picture)
{
    // Only the first slice decides; a picture without one is not IRAP.
    const TComSlice* slice = picture.slice(0);
    return slice && slice->isIRAP();
}

void StatsTotals::add(const FrameStatistics& statistics)
{
    pictures++;
    for (int i = 0; i < StatsEntry::kCount; i++) {
        counts[i] += statistics.counts[i];
        areas[i] += statistics.areas[i];
    }
}

void StatsTotals::copyTo(FrameStatistics& statistics) const
{
    // Values above the int32 maximum become that maximum instead of wrapping.
    auto clamp = [](int64_t v) { return int32_t(std::min<int64_t>(v, std::numeric_limits<int32_t>::max())); };
    for (int i = 0; i < StatsEntry::kCount; i++) {
        statistics.counts[i] = clamp(counts[i]);
        statistics.areas[i] = clamp(areas[i]);
    }
}

void StatisticsAggregate::add(const PictureGroupKey& key, const FrameStatistics& statistics)
{
    // Under All every picture shares key 0.
    int group = 0;
    switch (m_grouping) {
    case StatsGrouping::All:
        break;
    case StatsGrouping::Gop:
        group = key.gop;
        break;
    case StatsGrouping::Type:
        // I, P and B map to keys 0, 1 and 2, so the map holds them in I, P, B order and the key
        // indexes "IPB" in groups.
        group = key.type == 'I' ? 0 : key.type == 'P' ? 1 : 2;
        break;
    case StatsGrouping::TemporalId:
        group = key.temporalId;
        break;
    }
    m_groups[group].add(statistics);
}

std::vector<std::pair<std::string, StatsTotals>> StatisticsAggregate::groups() const
{
    std::vector<std::pair<std::string, StatsTotals>> out;
    // std::map iterates its keys in ascending order, which gives the label order.
    for (const auto& [group, totals] : m_groups) {
        std::string label;
        switch (m_grouping) {
        case StatsGrouping::All:
            label = "all";
            break;
        case StatsGrouping::Gop:
            label = "gop " + std::to_string(group);
            break;
        case StatsGrouping::Type:
            label = std::string(1, "IPB"[group]);
            break;
        case StatsGrouping::TemporalId:
            label = "tid " + std::to_string(group);
            break;
        }
        out.emplace_back(label, totals);
    }
    return out;
}
