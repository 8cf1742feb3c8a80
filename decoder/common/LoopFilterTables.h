#pragma once
#include <cstdint>

// Deblocking thresholds beta' (Q = 0..51) and tC' (Q = 0..53), for 8-bit samples.
extern const uint8_t g_betaTable[52];
extern const uint8_t g_tcTable[54];
