// QP prediction of the coding-unit store: the predicted QP of a quantisation
// group from its left and above neighbours and the last coded QP.
#include "common/TComDataCU.h"

#include <algorithm>

#include "common/TComPic.h"

namespace {

// Mask clearing the unit bits below the quantisation group size.
uint32_t groupMask(const TComPic* pic, uint32_t totalDepth)
{
    const uint32_t qpDepth = pic ? std::min(pic->pps().maxCuDQPDepth, totalDepth) : 0;
    return ~((1u << (2 * (totalDepth - qpDepth))) - 1);
}

} // namespace

uint32_t TComDataCU::ctuTsAddr() const { return m_pic ? m_pic->picSym().ctuRsToTs(m_ctuAddr) : 0; }

bool TComDataCU::belongsToSameSliceTileAndRow(const TComDataCU* other, bool sameRow) const
{
    if (!acceptsCtu(other, true, true))
        return false;
    if (!sameRow || !m_pic)
        return true;
    const uint32_t width = m_pic->picSym().frameWidthInCtus();
    return other->m_ctuAddr / width == m_ctuAddr / width;
}

int TComDataCU::refQp(uint32_t unit) const
{
    if (!m_tables || !m_ctu || unit >= m_unitsPerCtu)
        return m_sliceQp;
    const uint32_t groupStart = unit & groupMask(m_pic, m_tables->totalDepth);
    const uint32_t perRow = m_tables->unitsPerRow;
    const uint32_t r = m_tables->zscanToRaster[groupStart];
    const int8_t* ctuQp = m_ctu->m_qp;
    const bool hasLeft = r % perRow != 0;
    const bool hasAbove = r >= perRow;
    const int last = hasLeft && hasAbove ? 0 : lastCodedQp(unit);
    const int left = hasLeft ? ctuQp[m_tables->rasterToZscan[r - 1]] : last;
    const int above = hasAbove ? ctuQp[m_tables->rasterToZscan[r - perRow]] : last;
    return (left + above + 1) >> 1;
}

int TComDataCU::lastCodedQp(uint32_t unit) const
{
    const TComDataCU* ctu = m_ctu;
    if (!m_tables || !ctu)
        return m_sliceQp;
    const bool rowSync = m_pic && m_pic->pps().entropyCodingSyncEnabledFlag;
    uint32_t from = std::min(unit, m_unitsPerCtu) & groupMask(m_pic, m_tables->totalDepth);
    // Walk back through this CTU, then through earlier CTUs of the same
    // slice, tile and (with wavefronts) CTU row.
    while (true) {
        for (uint32_t i = from; i-- > 0;) {
            if (ctu->m_predMode[i] != MODE_NOT_SET)
                return ctu->m_qp[i];
        }
        const uint32_t ts = ctu->ctuTsAddr();
        if (!ctu->m_hasSlice || ts == ctu->m_sliceStartCtuTs || ts == 0 || !m_pic)
            return ctu->m_sliceQp;
        const uint32_t previousRs = m_pic->picSym().ctuTsToRs(ts - 1);
        const uint32_t width = m_pic->picSym().frameWidthInCtus();
        // With wavefronts the row above may still be decoding on another thread: leave it alone.
        if (rowSync && previousRs / width != ctu->m_ctuAddr / width)
            return ctu->m_sliceQp;
        const TComDataCU* previous = m_pic->getCtu(previousRs);
        if (!ctu->belongsToSameSliceTileAndRow(previous, rowSync))
            return ctu->m_sliceQp;
        ctu = previous;
        from = m_unitsPerCtu;
    }
}
