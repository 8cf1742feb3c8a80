#pragma once
// Finished pictures of the open file by position in output order (the
// pictures' index), within a memory budget. The
// least recently shown picture goes first; pictures decoded ahead and not yet
// shown count as shown when they were added. Thread-safe: the window reads
// and shows, the decode-ahead thread adds.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "navigation/CachedPicture.h"

class PictureCache {
public:
    static constexpr size_t kDefaultBudgetMb = 1024;

    explicit PictureCache(size_t budgetBytes = kDefaultBudgetMb << 20);

    // Evicts down to the new budget.
    void setBudget(size_t bytes);
    size_t budget() const;
    size_t bytes() const;
    void clear();

    bool contains(int32_t index) const;
    // The picture, made the most recently shown; null when absent.
    std::shared_ptr<const CachedPicture> show(int32_t index);

    // Adds a picture (replacing one of its index), evicting the least
    // recently shown ones to fit, but never the picture at keepAfter (the
    // one on screen) nor one not yet shown after it: those are passed over.
    // Refused, leaving the cache as it was, when the rest cannot make room
    // or the picture is larger than the budget: decode-ahead stops there
    // instead of evicting its own work.
    bool insert(std::shared_ptr<const CachedPicture> picture, bool shown, int32_t keepAfter = INT32_MAX);

    // Indexes held, first to be evicted first.
    std::vector<int32_t> evictionOrder() const;

private:
    struct Slot {
        std::shared_ptr<const CachedPicture> picture;
        size_t bytes = 0;
        uint64_t stamp = 0;
        bool shown = false;
    };
    void evictTo(size_t bytes);

    mutable std::mutex m_mutex;
    std::map<int32_t, Slot> m_slots;
    size_t m_budget;
    size_t m_bytes = 0;
    uint64_t m_clock = 0;
};

// The budget from ZENTRAVE_CACHE_MB when set (megabytes), else the saved
// preference, else the default.
size_t pictureCacheBudgetBytes(long long savedMb);
