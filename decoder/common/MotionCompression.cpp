// Motion compression of a finished CTU: every 16x16 block keeps the motion
// and prediction mode of its first unit.
#include "common/TComDataCU.h"

#include <algorithm>

void TComDataCU::compressMotionField()
{
    if (m_subCuView || !m_predMode || m_minUnitSize == 0 || m_minUnitSize >= 16)
        return;
    const uint32_t scale = 16 / m_minUnitSize;
    const uint32_t run = scale * scale;
    for (uint32_t start = 0; start < m_partCount; start += run) {
        const uint32_t count = std::min(run, m_partCount - start);
        for (int l = 0; l < kNumRefLists; ++l)
            m_motion[l].copyEntryOver(start, start + 1, count - 1);
        std::fill(m_predMode + start + 1, m_predMode + start + count, m_predMode[start]);
    }
}
