/*
 * Keeps one reference list's motion field as three parallel per-unit arrays: vectors, vector
 * differences and reference indices. The arrays are either owned (create), supplied by an owner
 * (placeOn), or borrowed from another store through a view (createView, then attachView). PU
 * setters turn a partition mode into runs of units through puRunsOf and fill each run, clipping it
 * to the store's unit count.
 */
#include "common/TComMvStore.h"

#include <algorithm>
#include <cstring>

void fillMotionVectors(MotionVector* array, MotionVector value, uint32_t count)
{
    // MotionVector is two int16_t, so four of them make the 16-byte block; for count 10 this does
    // two block copies and then two single stores.
    const MotionVector block[4] = { value, value, value, value };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
        std::memcpy(array + i, block, sizeof(block));
    for (; i < count; ++i)
        array[i] = value;
}

void fillMotionVectorsPlain(MotionVector* array, MotionVector value, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        array[i] = value;
}

namespace {

// Overloads pick the fill by element type, so fillPu serves vectors and reference indices alike.
void fillRun(MotionVector* array, const MotionVector& value, uint32_t count)
{
    fillMotionVectors(array, value, count);
}

void fillRun(int8_t* array, int8_t value, uint32_t count) { std::fill_n(array, count, value); }

} // namespace

void TComMvStore::create(uint32_t unitCount)
{
    m_isView = false;
    m_unitCount = unitCount;
    // Only the vector array's size is compared, so an unchanged count keeps all three arrays and
    // their old contents; clear() is what resets them.
    if (m_mvStorage.size() != unitCount) {
        m_mvStorage.assign(unitCount, MotionVector());
        m_mvdStorage.assign(unitCount, MotionVector());
        m_refIdxStorage.assign(unitCount, -1);
    }
    m_mv = m_mvStorage.data();
    m_mvd = m_mvdStorage.data();
    m_refIdx = m_refIdxStorage.data();
    m_amvpCandidates = AmvpCandidates();
}

void TComMvStore::placeOn(MotionVector* mv, MotionVector* mvd, int8_t* refIdx, uint32_t unitCount)
{
    // A store that owns nothing (the usual case: moved to new arrays) has nothing to free.
    if (!m_mvStorage.empty() || !m_mvdStorage.empty() || !m_refIdxStorage.empty())
        destroy();
    m_amvpCandidates = AmvpCandidates();
    m_isView = false;
    m_mv = mv;
    m_mvd = mvd;
    m_refIdx = refIdx;
    m_unitCount = unitCount;
}

void TComMvStore::createView(uint32_t unitCount)
{
    // Pointers stay null until attachView, so a fresh view reads as empty.
    destroy();
    m_isView = true;
    m_unitCount = unitCount;
    m_viewCapacity = unitCount;
}

void TComMvStore::destroy()
{
    m_mvStorage.clear();
    m_mvStorage.shrink_to_fit();
    m_mvdStorage.clear();
    m_mvdStorage.shrink_to_fit();
    m_refIdxStorage.clear();
    m_refIdxStorage.shrink_to_fit();
    m_mv = nullptr;
    m_mvd = nullptr;
    m_refIdx = nullptr;
    m_unitCount = 0;
    m_amvpCandidates = AmvpCandidates();
}

void TComMvStore::attachView(TComMvStore& base, uint32_t unitOffset)
{
    // An offset past base's end gives an empty view rather than pointers beyond it.
    if (unitOffset >= base.m_unitCount) {
        m_mv = m_mvd = nullptr;
        m_refIdx = nullptr;
        m_unitCount = 0;
        return;
    }
    // A store without some arrays (a CTU that captures nothing for display)
    // gives views without them.
    m_unitCount = std::min(m_viewCapacity, base.m_unitCount - unitOffset);
    m_mv = base.m_mv ? base.m_mv + unitOffset : nullptr;
    m_mvd = base.m_mvd ? base.m_mvd + unitOffset : nullptr;
    m_refIdx = base.m_refIdx ? base.m_refIdx + unitOffset : nullptr;
}

void TComMvStore::clear()
{
    // A store without vectors is taken as empty; only the difference array is checked on its own.
    if (!m_mv)
        return;
    std::fill(m_mv, m_mv + m_unitCount, MotionVector());
    if (m_mvd)
        std::fill(m_mvd, m_mvd + m_unitCount, MotionVector());
    std::fill(m_refIdx, m_refIdx + m_unitCount, static_cast<int8_t>(-1));
}

template <typename T>
void TComMvStore::fillPu(
    T* array, const T& value, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx)
{
    if (!array)
        return;
    const PuRuns runs = puRunsOf(partMode, cuUnits, puIdx);
    for (int i = 0; i < runs.count; ++i) {
        const uint32_t begin = firstUnit + runs.start[i];
        // Runs are relative to firstUnit; one starting past the end is skipped and one crossing it
        // is cut, e.g. begin 12, length 8 in 16 units fills 4.
        if (begin >= m_unitCount)
            continue;
        const uint32_t end = std::min(begin + runs.length[i], m_unitCount);
        fillRun(array + begin, value, end - begin);
    }
}

void TComMvStore::setAllMv(
    const MotionVector& mv, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx)
{
    fillPu(m_mv, mv, partMode, firstUnit, cuUnits, puIdx);
}

void TComMvStore::setAllMvd(
    const MotionVector& mvd, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx)
{
    fillPu(m_mvd, mvd, partMode, firstUnit, cuUnits, puIdx);
}

void TComMvStore::setAllRefIdx(int refIdx, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx)
{
    fillPu(m_refIdx, static_cast<int8_t>(refIdx), partMode, firstUnit, cuUnits, puIdx);
}

void TComMvStore::setAllEntry(
    const MotionEntry& entry, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx)
{
    // The difference array is left untouched.
    setAllMv(entry.mv, partMode, firstUnit, cuUnits, puIdx);
    setAllRefIdx(entry.refIdx, partMode, firstUnit, cuUnits, puIdx);
}

void TComMvStore::copyEntryOver(uint32_t source, uint32_t first, uint32_t count)
{
    if (!m_mv || source >= m_unitCount || first >= m_unitCount)
        return;
    const uint32_t end = std::min(first + count, m_unitCount);
    // The source vector is passed by value, so a source inside the filled range still gives the
    // same value to every unit.
    fillMotionVectors(m_mv + first, m_mv[source], end - first);
    std::fill(m_refIdx + first, m_refIdx + end, m_refIdx[source]);
}
