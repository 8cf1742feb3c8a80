#pragma once
// Short busy waits before a thread blocks: a condition another thread is
// about to make true is cheaper to poll than to sleep on.

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Polls ready() up to `checks` times; returns whether it became true.
template <class Ready> bool spinUntil(Ready&& ready, int checks)
{
    for (int i = 0; i < checks; i++) {
        if (ready())
            return true;
        cpuRelax();
    }
    return ready();
}
