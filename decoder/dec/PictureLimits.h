#pragma once
// Limits checked before any picture buffer is allocated: the luma picture
// size the stream's level allows, and the decoder's hard cap.

#include <cstdint>
#include <string>

class TComSPS;

// Largest luma picture the decoder allocates (8192x4320 samples).
constexpr uint64_t kMaxLumaPictureSamples = uint64_t(8192) * 4320;

// Luma samples a level allows in one picture (general_level_idc, 30 x the
// level number); 0 for a value that names no level.
uint64_t maxLumaPictureSamples(int32_t levelIdc);

struct PictureLimitCheck {
    std::string refusal; // non-empty: the picture must not be allocated
    std::string warning; // non-empty: beyond the level, still decoded
};
PictureLimitCheck checkPictureLimits(const TComSPS& sps);
