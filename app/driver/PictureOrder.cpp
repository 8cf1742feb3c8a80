/*
 * Gives each picture a key by walking decode order, then sorts decode indexes by key to get output
 * order, keeping the mapping in both directions.
 */
#include "PictureOrder.h"

#include <algorithm>
#include <numeric>

#include "dec/NALUnit.h"

PictureOrder::PictureOrder(const PictureTable& table)
{
    const auto& pictures = table.pictures();
    std::vector<PictureKey> keys(pictures.size());
    int32_t period = 0;
    for (size_t i = 0; i < pictures.size(); i++) {
        // The first picture never raises the period, whatever its type.
        if (i > 0 && startsPeriod(pictures[i].nalType, pictures[i].afterEndOfSequence))
            period++;
        keys[i] = PictureKey { period, pictures[i].poc };
    }
    std::vector<int32_t> order(pictures.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equal keys keep decoding order; POCs 0, 4, 2, 1 and then an IDR with POC 0 yield
    // positions holding decode indexes 0, 3, 2, 1, 4.
    std::stable_sort(
        order.begin(), order.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
    m_byDecode.assign(pictures.size(), -1);
    for (int32_t position = 0; position < int32_t(order.size()); position++) {
        const int32_t decode = order[size_t(position)];
        m_keys.push_back(keys[size_t(decode)]);
        m_decodeIndex.push_back(decode);
        m_byDecode[size_t(decode)] = position;
    }
}

int32_t PictureOrder::indexOf(const PictureKey& key) const
{
    // When keys repeat, the first position is returned.
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    return it != m_keys.end() && *it == key ? int32_t(it - m_keys.begin()) : -1;
}

int32_t PictureOrder::indexOfDecode(int32_t decodeIndex) const
{
    return decodeIndex >= 0 && size_t(decodeIndex) < m_byDecode.size() ? m_byDecode[size_t(decodeIndex)] : -1;
}

int32_t PictureOrder::indexOfPoc(int32_t poc, int32_t preferredPeriod) const
{
    const int32_t preferred = indexOf(PictureKey { preferredPeriod, poc });
    if (preferred >= 0)
        return preferred;
    // Otherwise a linear search finds the earliest output position with that POC in any period.
    for (int32_t i = 0; i < size(); i++)
        if (m_keys[size_t(i)].poc == poc)
            return i;
    return -1;
}
