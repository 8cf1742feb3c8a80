#pragma once
#include <cstdint>

// Deblocking thresholds beta' (Q = 0..51) and tC' (Q = 0..53), for 8-bit samples.
extern const uint8_t g_betaTable[52];
extern const uint8_t g_tcTable[54];
// Chroma QP for qPi = 30..43 when chroma is 4:2:0 (below: qPi; above: qPi - 6).
extern const uint8_t g_chromaQpTable420[14];
