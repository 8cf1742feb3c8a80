/*
 * Holds finished pictures in a map by output index. Each slot keeps the picture's size, a stamp
 * from a counter that rises on every insert and show, and a shown flag. Eviction takes the lowest
 * stamp first. insert() evicts for room but passes over the pictures protected by keepAfter, while
 * setBudget evicts by stamp alone. Public members take the mutex.
 */
#include "navigation/PictureCache.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

PictureCache::PictureCache(size_t budgetBytes)
    : m_budget(budgetBytes)
{
}

void PictureCache::setBudget(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_budget = bytes;
    // Unlike insert, this eviction passes over nothing, the picture on screen included.
    evictTo(m_budget);
}

size_t PictureCache::budget() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_budget;
}

size_t PictureCache::bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

void PictureCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_slots.clear();
    m_bytes = 0;
}

bool PictureCache::contains(int32_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slots.count(index) != 0;
}

std::shared_ptr<const CachedPicture> PictureCache::show(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_slots.find(index);
    if (it == m_slots.end())
        return nullptr;
    // A fresh stamp moves the picture to the back of the eviction order.
    it->second.stamp = ++m_clock;
    it->second.shown = true;
    return it->second.picture;
}

bool PictureCache::insert(std::shared_ptr<const CachedPicture> picture, bool shown, int32_t keepAfter)
{
    if (!picture)
        return false;
    const size_t size = picture->bytes();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size > m_budget)
        return false;
    // Room in order of least recently shown, passing over the picture on
    // screen and the ones decoded ahead of it and not shown yet.
    auto old = m_slots.find(picture->index);
    // The slot with the same index is replaced, so its bytes do not count against the room.
    size_t held = m_bytes - (old != m_slots.end() ? old->second.bytes : 0);
    std::vector<std::map<int32_t, Slot>::iterator> victims;
    if (held + size > m_budget) {
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
            if (it != old && it->first != keepAfter && (it->second.shown || it->first < keepAfter))
                victims.push_back(it);
        std::sort(
            victims.begin(), victims.end(), [](auto a, auto b) { return a->second.stamp < b->second.stamp; });
        size_t count = 0;
        while (held + size > m_budget && count < victims.size())
            held -= victims[count++]->second.bytes;
        // Returning here, before any erase, leaves the cache unchanged.
        if (held + size > m_budget)
            return false;
        victims.resize(count);
    }
    if (old != m_slots.end()) {
        m_bytes -= old->second.bytes;
        m_slots.erase(old);
    }
    for (auto it : victims) {
        m_bytes -= it->second.bytes;
        m_slots.erase(it);
    }
    Slot& slot = m_slots[picture->index];
    slot.picture = std::move(picture);
    slot.bytes = size;
    // A new picture starts as the most recent in eviction order, shown or not.
    slot.stamp = ++m_clock;
    slot.shown = shown;
    m_bytes += size;
    return true;
}

std::vector<int32_t> PictureCache::evictionOrder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<uint64_t, int32_t>> order;
    for (const auto& slot : m_slots)
        order.emplace_back(slot.second.stamp, slot.first);
    std::sort(order.begin(), order.end());
    std::vector<int32_t> indexes;
    for (const auto& entry : order)
        indexes.push_back(entry.second);
    return indexes;
}

void PictureCache::evictTo(size_t bytes)
{
    while (m_bytes > bytes && !m_slots.empty()) {
        auto oldest = std::min_element(m_slots.begin(), m_slots.end(),
            [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
        m_bytes -= oldest->second.bytes;
        m_slots.erase(oldest);
    }
}

size_t pictureCacheBudgetBytes(long long savedMb)
{
    // A negative saved value means none was saved.
    long long mb = savedMb >= 0 ? savedMb : (long long)PictureCache::kDefaultBudgetMb;
    if (const char* env = std::getenv("ZENTRAVE_CACHE_MB")) {
        char* end = nullptr;
        const long long value = std::strtoll(env, &end, 10);
        // The whole variable must be a non-negative decimal number; text such as 12x is ignored.
        if (end != env && *end == '\0' && value >= 0)
            mb = value;
    }
    // Capping at SIZE_MAX >> 21 keeps the shift by 20 from overflowing; for example, 512 becomes
    // 536,870,912 bytes.
    return size_t(std::min<long long>(mb, (long long)(SIZE_MAX >> 21))) << 20;
}
