/*
 * Builds a NAL index over a byte range in fixed-size steps, on its own thread or inline, and
 * publishes each step's entries and counters under one mutex, waking waiters through a condition
 * variable. Lookups wait until the scan has passed the unit or period asked for, or has ended,
 * checking a give-up callback every 20 ms. Each start stops any earlier scan before resetting the
 * state.
 */
#include "BackgroundNalIndex.h"

#include <chrono>

namespace {

// 8 MiB per step: readers see new entries only once per step, since the lock is taken once per
// step.
constexpr size_t kStepBytes = size_t(8) << 20;

} // namespace

void BackgroundNalIndex::start(const uint8_t* data, size_t size, bool inBackground)
{
    // Stopping first joins any earlier scan, so it no longer writes the state reset below.
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        m_scannedUnits = 0;
        m_scannedPeriod = 0;
        m_scannedBytes = 0;
        m_total = size;
        m_done = false;
    }
    // Cleared only after stop() joined, else the new run would end at once.
    m_stop = false;
    if (inBackground)
        m_thread = std::thread([this, data, size] { run(data, size); });
    else
        run(data, size);
}

void BackgroundNalIndex::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A stopped scan counts as done, so waiters return with the entries found so far.
    m_done = true;
    m_changed.notify_all();
}

void BackgroundNalIndex::run(const uint8_t* data, size_t size)
{
    NalIndexScanner scanner(data, size);
    NalIndex found;
    bool finished = false;
    while (!finished && !m_stop) {
        found.clear();
        finished = scanner.scan(kStepBytes, found);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.insert(m_entries.end(), found.begin(), found.end());
        m_scannedUnits = scanner.scannedUnits();
        m_scannedPeriod = scanner.scannedPeriod();
        m_scannedBytes = scanner.scannedBytes();
        m_done = finished;
        m_changed.notify_all();
    }
}

bool BackgroundNalIndex::seekEntry(
    int32_t n, NalIndexEntry& entry, bool& found, const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Entries are made at slice segments, so the one for n is settled once the
    // scan counted more than n of them.
    while (!m_done && m_scannedUnits <= n) {
        if (giveUp && giveUp())
            return false;
        // A timed wait, so giveUp() is checked even when the scan makes no progress.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    const NalIndexEntry* match = findSeekEntry(m_entries, n);
    found = match != nullptr;
    if (match)
        entry = *match;
    return true;
}

bool BackgroundNalIndex::periodEntry(
    int32_t period, NalIndexEntry& entry, bool& found, const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Settled once the scan has passed into a later period.
    while (!m_done && m_scannedPeriod <= period) {
        if (giveUp && giveUp())
            return false;
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    const NalIndexEntry* match = findPeriodEntry(m_entries, period);
    found = match != nullptr;
    if (match)
        entry = *match;
    return true;
}

void BackgroundNalIndex::progress(size_t& scanned, size_t& total) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    scanned = m_scannedBytes;
    total = m_total;
}

bool BackgroundNalIndex::done() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

const NalIndex& BackgroundNalIndex::entries()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // No give-up here: this blocks until the scan finishes or stop() is called.
    m_changed.wait(lock, [this] { return m_done; });
    return m_entries;
}
