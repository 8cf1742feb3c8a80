#pragma once
// A picture of a stream told apart from others of the same POC: its period
// (each IDR or BLA picture but the first begins one, and so does a CRA
// picture after an end of sequence; POCs count afresh) and its POC. Ordered
// as pictures are output.

#include <cstdint>
#include <tuple>

#include "dec/NALUnit.h"

struct PictureKey {
    int32_t period = 0;
    int32_t poc = 0;

    bool operator==(const PictureKey& o) const { return period == o.period && poc == o.poc; }
    bool operator!=(const PictureKey& o) const { return !(*this == o); }
    bool operator<(const PictureKey& o) const { return std::tie(period, poc) < std::tie(o.period, o.poc); }
};

// Whether a picture begins a period (the stream's first one aside): an IDR
// or BLA picture, or a CRA picture after an end of sequence or of bitstream
// unit.
inline bool startsPeriod(uint32_t nalType, bool afterEndOfSequence)
{
    return isIdrOrBla(nalType) || (afterEndOfSequence && nalType == NAL_CRA);
}

// An end of sequence or of bitstream unit: the next CRA picture begins a period.
inline bool endsSequence(uint32_t nalType) { return nalType == NAL_EOS || nalType == NAL_EOB; }
