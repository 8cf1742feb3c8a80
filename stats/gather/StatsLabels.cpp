/*
 * Gives names to the entries of the statistics arrays. An entry index is first placed in a group
 * by the StatsEntry range tables. Its offset within that group then picks a label from a fixed
 * table, or for the two intra groups a mode label. The group title and group key are looked up by
 * group number, so the title, key and label tables must stay in step with the group order 0..5.
 */
#include "stats/gather/StatsLabels.h"

#include "stats/gather/FrameStatistics.h"

namespace {

const char* const kGroupTitles[StatsEntry::kGroupCount] = { "Prediction Mode", "CU Size", "Intra Luma Mode",
    "Intra Chroma Mode", "Inter PU Type", "Partition Type" };
const char* const kGroupKeys[StatsEntry::kGroupCount] = { "pred", "size", "luma", "chroma", "pu", "part" };

const char* const kPredLabels[] = { "SKIP", "INTRA", "INTER" };
const char* const kSizeLabels[] = { "64x64", "32x32", "16x16", "8x8" };
const char* const kPuLabels[] = { "SKIP", "MERGE", "AMVP" };
const char* const kPartLabels[] = { "2Nx2N", "2NxN", "Nx2N", "NxN", "2NxnU", "2NxnD", "nLx2N", "nRx2N" };

// The mode number becomes the label. The numbers listed get names, and any other mode prints as
// its decimal value, so mode 18 gives "18".
std::string intraModeLabel(int mode)
{
    switch (mode) {
    case 0:
        return "PLANAR";
    case 1:
        return "DC";
    case 10:
        return "HOR";
    case 26:
        return "VER";
    case 34:
        return "DIA";
    case 35:
        return "N/A";
    case 36:
        return "DM";
    default:
        return std::to_string(mode);
    }
}

} // namespace

int statsGroupOf(int index)
{
    // Searching from the last group down returns the highest group whose range holds the index. An
    // index outside every range falls through to -1.
    for (int g = StatsEntry::kGroupCount - 1; g >= 0; --g) {
        if (index >= StatsEntry::kGroupFirst[g]
            && index < StatsEntry::kGroupFirst[g] + StatsEntry::kGroupSize[g])
            return g;
    }
    return -1;
}

const char* statsGroupTitle(int group)
{
    return group >= 0 && group < StatsEntry::kGroupCount ? kGroupTitles[group] : "";
}

std::string statsEntryLabel(int index)
{
    const int group = statsGroupOf(index);
    if (group < 0)
        return {};
    // This is the offset inside the group; for the two intra groups it is the mode number itself.
    const int position = index - StatsEntry::kGroupFirst[group];
    switch (group) {
    case 0:
        return kPredLabels[position];
    case 1:
        return kSizeLabels[position];
    case 2:
    case 3:
        return intraModeLabel(position);
    case 4:
        return kPuLabels[position];
    // Group 5 takes this default branch, and so does any group number above 4.
    default:
        return kPartLabels[position];
    }
}

std::string statsEntryName(int index)
{
    const int group = statsGroupOf(index);
    if (group < 0)
        return {};
    // The key prefix keeps names unique when labels repeat across groups; "SKIP" appears in both
    // the pred and pu groups.
    return std::string(kGroupKeys[group]) + "_" + statsEntryLabel(index);
}
