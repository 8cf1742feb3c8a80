#pragma once
// Checks of CU/TU syntax values that damaged slice data can push out of their
// allowed range (the parse itself goes on with a wrapped or clipped value),
// and of the arithmetic decoder's state between CTUs. The parse notes the
// first fault of a CTU; the slice decoder takes it after the CTU and records
// it there. Only the rare paths call them (escapes, deltas, vectors).

#include <cstdint>

class TDecSbac;

struct RangeFaults {
    const char* first = nullptr;

    void note(const char* what)
    {
        if (!first)
            first = what;
    }
    const char* take()
    {
        const char* fault = first;
        first = nullptr;
        return fault;
    }
};

// cu_qp_delta_abs with its sign: CuQpDeltaVal lies in
// [-(26 + QpBdOffsetY / 2), 25 + QpBdOffsetY / 2].
inline void checkCuQpDelta(RangeFaults& faults, uint32_t absValue, bool negative, int qpBdOffsetY)
{
    const uint32_t limit = uint32_t(negative ? 26 + qpBdOffsetY / 2 : 25 + qpBdOffsetY / 2);
    if (absValue > limit)
        faults.note("cu_qp_delta gives a QP outside its range");
}

// One motion vector difference component: [-2^15, 2^15 - 1].
inline void checkMvdComponent(RangeFaults& faults, uint64_t magnitude, bool negative)
{
    if (magnitude > (negative ? 32768u : 32767u))
        faults.note("motion vector difference outside its range");
}

// A coefficient level after coeff_abs_level_remaining: its magnitude fits the
// coefficient range of the given dynamic range (16 bits without extended
// precision). Catches escape codes longer than any valid level needs.
inline void checkCoeffLevel(RangeFaults& faults, uint64_t absLevel, int dynamicRange)
{
    if (absLevel > (uint64_t(1) << dynamicRange))
        faults.note("coeff_abs_level_remaining gives a level outside the coefficient range");
}

// Before a CTU: a CABAC offset not below its range (a substream's first bits
// that no valid data starts with, or a state broken since), else null.
const char* cabacStateFault(const TDecSbac& sbac);
