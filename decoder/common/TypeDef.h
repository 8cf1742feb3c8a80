/*
 * Pel is signed 16-bit, so offset intermediates, which can be negative, fit.
 */
#pragma once
#include <cstdint>

typedef int16_t Pel;
typedef int32_t TCoeff;
