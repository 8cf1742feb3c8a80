/*
 * Checks an SPS's luma picture size in two steps. Exceeding the decoder's fixed cap refuses the
 * picture. Exceeding its level's MaxLumaPs or side bound only warns.
 */
#include "dec/PictureLimits.h"

#include <cmath>
#include <cstdio>

#include "common/TComSPS.h"

uint64_t maxLumaPictureSamples(int32_t levelIdc)
{
    switch (levelIdc) {
    case 30:
        return 36864;
    case 60:
        return 122880;
    case 63:
        return 245760;
    case 90:
        return 552960;
    case 93:
        return 983040;
    case 120:
    case 123:
        return 2228224;
    case 150:
    case 153:
    case 156:
        return 8912896;
    case 180:
    case 183:
    case 186:
        return 35651584;
    default:
        // Any other value gives 0, which makes checkPictureLimits skip the level check.
        return 0;
    }
}

PictureLimitCheck checkPictureLimits(const TComSPS& sps)
{
    PictureLimitCheck check;
    const uint64_t width = sps.picWidthInLumaSamples;
    const uint64_t height = sps.picHeightInLumaSamples;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width * height > kMaxLumaPictureSamples) {
        check.refusal = "picture size " + size + " exceeds the decoder's limit of 8192x4320 samples";
        return check;
    }
    const int32_t level = sps.ptl.general.levelIdc;
    const uint64_t levelSamples = maxLumaPictureSamples(level);
    if (levelSamples == 0)
        return check;
    // Width and height each at most sqrt(8 x MaxLumaPs).
    const uint64_t side = uint64_t(std::sqrt(double(levelSamples) * 8));
    // For level_idc 30, sqrt(36864 x 8) truncates to 543, so a 544-wide picture warns even when
    // its area fits.
    if (width * height > levelSamples || width > side || height > side) {
        char levelName[16];
        // level_idc 93 prints as 93 / 30 = 3 and (93 % 30) / 3 = 1, that is "3.1".
        snprintf(levelName, sizeof levelName, "%d.%d", level / 30, (level % 30) / 3);
        check.warning = "picture size " + size + " exceeds level " + levelName;
    }
    return check;
}
