#pragma once
// The NAL index of a byte range built on its own thread, in steps, while the
// owner decodes. Readers ask for an entry and wait only when the part of the
// range that decides it has not been scanned yet.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "NalIndex.h"

class BackgroundNalIndex {
public:
    BackgroundNalIndex() = default;
    ~BackgroundNalIndex() { stop(); }
    BackgroundNalIndex(const BackgroundNalIndex&) = delete;
    BackgroundNalIndex& operator=(const BackgroundNalIndex&) = delete;

    // Starts scanning; the range must stay valid until stop() returned.
    // inBackground false scans here before returning.
    void start(const uint8_t* data, size_t size, bool inBackground);
    // Ends the scan (unfinished if it still runs) and joins the thread.
    void stop();

    // The seek entry for picture number n once every slice segment up to
    // n has been scanned; false when giveUp() said so first. entry is
    // null when no entry fits.
    bool seekEntry(int32_t n, NalIndexEntry& entry, bool& found, const std::function<bool()>& giveUp);
    // The same for the first picture of a period (see NalIndexEntry).
    bool periodEntry(int32_t period, NalIndexEntry& entry, bool& found, const std::function<bool()>& giveUp);
    // Bytes scanned and the total; both equal once done.
    void progress(size_t& scanned, size_t& total) const;
    bool done() const;
    // Waits for the whole index.
    const NalIndex& entries();

private:
    void run(const uint8_t* data, size_t size);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    NalIndex m_entries;
    int32_t m_scannedUnits = 0;
    int32_t m_scannedPeriod = 0;
    size_t m_scannedBytes = 0;
    size_t m_total = 0;
    bool m_done = true;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
