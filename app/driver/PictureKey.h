#pragma once
// A picture of a stream told apart from others of the same POC: its period
// (each IDR or BLA picture but the first begins one, and POCs count afresh)
// and its POC. Ordered as pictures are output.

#include <cstdint>
#include <tuple>

struct PictureKey {
    int32_t period = 0;
    int32_t poc = 0;

    bool operator==(const PictureKey& o) const { return period == o.period && poc == o.poc; }
    bool operator!=(const PictureKey& o) const { return !(*this == o); }
    bool operator<(const PictureKey& o) const { return std::tie(period, poc) < std::tie(o.period, o.poc); }
};
