/*
 * Provides ceilLog2, counting k up until 2^k reaches n, capped at 32.
 */
#include "common/TComSlice.h"

uint32_t ceilLog2(uint32_t n)
{
    uint32_t k = 0;
    while (k < 32 && (uint64_t(1) << k) < n)
        k++;
    return k;
}
