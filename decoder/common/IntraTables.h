#pragma once
// Constant tables and mode helpers of intra sample prediction.

#include <cstdint>

constexpr int INTRA_PLANAR = 0;
constexpr int INTRA_DC = 1;
constexpr int INTRA_ANGULAR_FIRST = 2;
constexpr int INTRA_HOR = 10;
constexpr int INTRA_VER = 26;
constexpr int INTRA_ANGULAR_LAST = 34;
constexpr int NUM_INTRA_MODES = 35;
constexpr int INTRA_DM_CHROMA = 36;  // chroma takes the luma mode

// Reference filter threshold by log2(size) - 2 (4x4 .. 64x64).
extern const int8_t g_intraFilterThreshold[5];
// intraPredAngle by mode, 0 for planar and DC.
extern const int8_t g_intraPredAngle[NUM_INTRA_MODES];
// Inverse angle magnitude by |intraPredAngle| index (0, 2, 5, 9, 13, 17, 21, 26, 32).
extern const int16_t g_invAngleByIndex[9];
// 4:2:2 chroma mode mapping indexed by the 4:4:4 chroma mode.
extern const uint8_t g_chroma422ModeMap[NUM_INTRA_MODES];

// Signed intraPredAngle of an angular mode (2..34).
int intraPredAngle(int mode);
// invAngle of a mode with a negative angle (11..25); 0 otherwise.
int intraInvAngle(int mode);

// True when the reference samples are smoothed before prediction.
// filterChroma: the component is luma, or chroma of a 4:4:4 picture.
bool intraUseFilteredReference(int mode, int log2Size, bool filterChroma, bool smoothingDisabled);

// Chroma intra mode of a block: 36 takes the luma mode; 4:2:2 then maps
// the result. chromaFormatIdc: 0 = 4:0:0, 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4.
int deriveChromaIntraMode(int chromaDir, int lumaMode, int chromaFormatIdc);
