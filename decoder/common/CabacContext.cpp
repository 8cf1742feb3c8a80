/*
 * Derives a context's initial state from its initValue and the slice QP, using a line in QP
 * clipped to 1..126.
 */
#include "common/CabacContext.h"

#include <algorithm>

void CabacContext::init(int sliceQp, uint8_t initValue)
{
    const int qp = std::clamp(sliceQp, 0, 51);
    const int slope = (initValue >> 4) * 5 - 45;
    const int offset = ((initValue & 15) << 3) - 16;
    const int s = std::clamp(((slope * qp) >> 4) + offset, 1, 126);
    // From 64 up the MPS is 1; the distance from the midpoint becomes pStateIdx.
    const uint32_t mps = s >= 64 ? 1 : 0;
    const uint32_t stateIdx = mps ? uint32_t(s - 64) : uint32_t(63 - s);
    state = uint8_t((stateIdx << 1) | mps);
}
