#pragma once
// The pictures of a picture table in output order: by period (see
// startsPeriod), then by POC. The window navigates
// by the position in this order; POCs alone repeat when they count afresh.

#include <cstdint>
#include <vector>

#include "PictureKey.h"
#include "PictureTable.h"

class PictureOrder {
public:
    PictureOrder() = default;
    explicit PictureOrder(const PictureTable& table);

    int32_t size() const { return int32_t(m_keys.size()); }
    bool empty() const { return m_keys.empty(); }
    // Valid for 0 <= index < size().
    const PictureKey& key(int32_t index) const { return m_keys[size_t(index)]; }
    int32_t decodeIndex(int32_t index) const { return m_decodeIndex[size_t(index)]; }
    // The position of a key, of a decode index, or -1.
    int32_t indexOf(const PictureKey& key) const;
    int32_t indexOfDecode(int32_t decodeIndex) const;
    // The first position with this POC, in the given period if it has one.
    int32_t indexOfPoc(int32_t poc, int32_t preferredPeriod) const;

private:
    std::vector<PictureKey> m_keys;
    std::vector<int32_t> m_decodeIndex; // per position
    std::vector<int32_t> m_byDecode; // position per decode index
};
