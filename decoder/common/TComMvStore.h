#pragma once
// Motion field of one reference list over the units of a CTU (or a view into
// another store for one coding unit).

#include <cstdint>
#include <vector>

#include "common/TComDataCUPartition.h"
#include "common/TComMv.h"

// Fills count vectors with value, four at a time through one 16-byte copy.
void fillMotionVectors(MotionVector* array, MotionVector value, uint32_t count);
// The same fill one element at a time: the reference the above is tested against.
void fillMotionVectorsPlain(MotionVector* array, MotionVector value, uint32_t count);

class TComMvStore {
public:
    struct AmvpCandidates {
        MotionVector candidates[3];
        int32_t count = 0;
    };

    // Owning store with one entry per unit; keeps its memory when the count
    // is unchanged.
    void create(uint32_t unitCount);
    // Store on arrays its owner provides (one entry per unit each); it owns
    // nothing and the owner keeps the memory alive.
    void placeOn(MotionVector* mv, MotionVector* mvd, int8_t* refIdx, uint32_t unitCount);
    // Store without arrays until attachView points it into another store.
    void createView(uint32_t unitCount);
    void destroy();
    // Points a view's arrays into base from unitOffset, covering at most the
    // count given to createView and never past the end of base.
    void attachView(TComMvStore& base, uint32_t unitOffset);
    uint32_t viewCapacity() const { return m_viewCapacity; }

    // Every vector and difference (0,0), every reference index -1.
    void clear();

    bool isView() const { return m_isView; }
    uint32_t unitCount() const { return m_unitCount; }

    MotionVector* mv() { return m_mv; }
    MotionVector* mvd() { return m_mvd; }
    int8_t* refIdx() { return m_refIdx; }
    const MotionVector* mv() const { return m_mv; }
    const MotionVector* mvd() const { return m_mvd; }
    const int8_t* refIdx() const { return m_refIdx; }

    const MotionVector& mv(uint32_t unit) const { return m_mv[unit]; }
    const MotionVector& mvd(uint32_t unit) const { return m_mvd[unit]; }
    int refIdx(uint32_t unit) const { return m_refIdx[unit]; }
    MotionEntry entry(uint32_t unit) const { return MotionEntry { m_mv[unit], m_refIdx[unit] }; }

    AmvpCandidates& amvpCandidates() { return m_amvpCandidates; }
    const AmvpCandidates& amvpCandidates() const { return m_amvpCandidates; }

    // PU-region setters: fill the units of PU puIdx of a CU of cuUnits units
    // in mode partMode, firstUnit being the PU's first unit.
    void setAllMv(const MotionVector& mv, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx);
    void setAllMvd(
        const MotionVector& mvd, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx);
    void setAllRefIdx(int refIdx, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx);
    void setAllEntry(
        const MotionEntry& entry, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx);

    // Copies unit source's vector and reference index over count units from first.
    void copyEntryOver(uint32_t source, uint32_t first, uint32_t count);

private:
    template <typename T>
    void fillPu(T* array, const T& value, int partMode, uint32_t firstUnit, uint32_t cuUnits, uint32_t puIdx);

    MotionVector* m_mv = nullptr;
    MotionVector* m_mvd = nullptr;
    int8_t* m_refIdx = nullptr;
    uint32_t m_unitCount = 0;
    AmvpCandidates m_amvpCandidates;

    bool m_isView = false;
    uint32_t m_viewCapacity = 0;
    std::vector<MotionVector> m_mvStorage;
    std::vector<MotionVector> m_mvdStorage;
    std::vector<int8_t> m_refIdxStorage;
};
