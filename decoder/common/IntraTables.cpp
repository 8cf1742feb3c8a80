#include "common/IntraTables.h"

const int8_t g_intraFilterThreshold[5] = { 10, 7, 1, 0, 10 };

const int8_t g_intraPredAngle[NUM_INTRA_MODES] = {
    0, 0,
    32, 26, 21, 17, 13, 9, 5, 2, 0, -2, -5, -9, -13, -17, -21, -26,
    -32, -26, -21, -17, -13, -9, -5, -2, 0, 2, 5, 9, 13, 17, 21, 26, 32
};

const int16_t g_invAngleByIndex[9] = { 0, 4096, 1638, 910, 630, 482, 390, 315, 256 };

const uint8_t g_chroma422ModeMap[NUM_INTRA_MODES] = {
    0, 1, 2, 2, 2, 2, 3, 5, 7, 8, 10, 12, 13, 15, 17, 18, 19, 20,
    21, 22, 23, 23, 24, 24, 25, 25, 26, 27, 27, 28, 28, 29, 29, 30, 31
};

namespace {

int angleIndex(int magnitude)
{
    static const int8_t kMagnitudes[9] = { 0, 2, 5, 9, 13, 17, 21, 26, 32 };
    for (int i = 0; i < 9; ++i)
        if (kMagnitudes[i] == magnitude)
            return i;
    return 0;
}

} // namespace

int intraPredAngle(int mode)
{
    if (mode < 0 || mode >= NUM_INTRA_MODES)
        return 0;
    return g_intraPredAngle[mode];
}

int intraInvAngle(int mode)
{
    const int angle = intraPredAngle(mode);
    if (angle >= 0)
        return 0;
    return -g_invAngleByIndex[angleIndex(-angle)];
}

bool intraUseFilteredReference(int mode, int log2Size, bool filterChroma, bool smoothingDisabled)
{
    if (!filterChroma || smoothingDisabled || mode == INTRA_DC)
        return false;
    if (log2Size < 2 || log2Size > 6)
        return false;
    const int distHor = mode > INTRA_HOR ? mode - INTRA_HOR : INTRA_HOR - mode;
    const int distVer = mode > INTRA_VER ? mode - INTRA_VER : INTRA_VER - mode;
    const int minDist = distHor < distVer ? distHor : distVer;
    return minDist > g_intraFilterThreshold[log2Size - 2];
}

int deriveChromaIntraMode(int chromaDir, int lumaMode, int chromaFormatIdc)
{
    int mode = chromaDir == INTRA_DM_CHROMA ? lumaMode : chromaDir;
    if (mode < 0 || mode >= NUM_INTRA_MODES)
        mode = INTRA_DC;
    if (chromaFormatIdc == 2)
        mode = g_chroma422ModeMap[mode];
    return mode;
}
