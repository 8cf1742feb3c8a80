/*
 * Keeps the picture cache filled with the pictures after the one on screen, decoding them on a
 * thread with its own navigator and collector. open, follow, pause and resume change shared state
 * under the mutex and wake the thread. Its loop reopens the navigator when the file generation
 * moved, else decodes the first uncached picture within kMaxAhead after the shown one and inserts
 * it. Through the navigator's shouldStop hook, a pause holds a step between NAL units, and a new
 * file or a far jump abandons it.
 */
#include "navigation/DecodeAhead.h"

#include <algorithm>
#include <climits>

#include "BitstreamNavigator.h"
#include "common/TComPic.h"
#include "navigation/PictureCache.h"
#include "view/collect/OverlayCollector.h"

DecodeAhead::DecodeAhead(PictureCache& cache)
    : m_cache(cache)
{
    // The thread sleeps until open() changes the file generation, since m_openedFile starts equal
    // to it.
    m_thread = std::thread([this] { run(); });
}

DecodeAhead::~DecodeAhead() { shutdown(); }

void DecodeAhead::open(const std::string& path, std::vector<PictureKey> pictures)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
    m_pictures = std::move(pictures);
    m_shown = INT32_MAX; // nothing to do before the first follow
    // A new file generation makes the thread reopen its navigator and abandons a step still
    // decoding the old file; clearing m_full lets it try again.
    m_fileGeneration++;
    m_generation++;
    m_full = false;
    m_wake.notify_all();
}

// An empty path makes the thread close its navigator instead of opening one.
void DecodeAhead::close() { open(std::string(), {}); }

void DecodeAhead::follow(int32_t shownIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown = shownIndex;
    m_generation++;
    m_full = false;
    m_wake.notify_all();
}

void DecodeAhead::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pauses++;
}

void DecodeAhead::resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each resume must match one pause; the thread goes on only when the count is back at zero.
    m_pauses--;
    m_wake.notify_all();
}

void DecodeAhead::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_wake.notify_all();
    }
    // The joinable check makes a second call, from the destructor after an explicit shutdown,
    // return at once.
    if (m_thread.joinable())
        m_thread.join();
}

bool DecodeAhead::idle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_working
        && (m_pauses > 0 || m_full || (m_openedFile == m_fileGeneration && nextTarget() == INT32_MIN));
}

int32_t DecodeAhead::nextTarget() const
{
    // INT32_MAX is the state after open and before any follow, and -1 starts decoding at index 0.
    // Example with 100 pictures and 10 shown: end is min(100, 75) = 75, so indexes 11 to 74 are
    // scanned for the first one not cached.
    if (m_shown == INT32_MAX || m_shown < -1)
        return INT32_MIN;
    const int64_t end = std::min<int64_t>(int64_t(m_pictures.size()), int64_t(m_shown) + 1 + kMaxAhead);
    for (int32_t index = m_shown + 1; index < end; index++)
        if (!m_cache.contains(index))
            return index;
    return INT32_MIN;
}

bool DecodeAhead::interrupted(uint64_t file, int32_t target)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // While paused, the step waits here between NAL units so the worker's request goes first; quit
    // or a new file also ends the wait.
    m_wake.wait(lock, [&] { return m_quit || m_pauses == 0 || m_fileGeneration != file; });
    if (m_quit || m_fileGeneration != file)
        return true;
    if (target == INT32_MIN || m_shown == INT32_MAX)
        return false; // opening: the first picture
    // Stepping on past the target is cheaper than a seek; a jump far away is not.
    const int64_t distance = int64_t(target) - m_shown;
    // Example: target 75 was chosen while 10 was shown, then the window jumps to 300; the distance
    // -225 is beyond 128, so the step stops and the loop picks a target near 300.
    return distance > kMaxAhead * 2 || distance < -kMaxAhead * 2;
}

void DecodeAhead::run()
{
    BitstreamNavigator navigator;
    OverlayCollector collector;
    uint64_t file = 0;
    int32_t target = INT32_MIN;
    PictureKey key;
    // Reads file and target as the loop last set them, so each step is judged against the file and
    // picture it was started for.
    navigator.shouldStop = [&] { return interrupted(file, target); };
    for (;;) {
        std::string path;
        bool reopen = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto ready = [this] {
                return m_quit
                    || (m_pauses == 0
                        && (m_openedFile != m_fileGeneration || (!m_full && nextTarget() != INT32_MIN)));
            };
            // Reports idle once per stretch of work, with the lock released so the callback can
            // call idle() or other members that take the mutex.
            if (!ready() && m_working) {
                m_working = false;
                lock.unlock();
                if (onIdle)
                    onIdle();
                lock.lock();
            }
            m_wake.wait(lock, ready);
            if (m_quit)
                return;
            m_working = true;
            file = m_fileGeneration;
            if (m_openedFile != m_fileGeneration) {
                m_openedFile = m_fileGeneration;
                path = m_path;
                reopen = true;
            } else {
                // A target exists here because ready() just saw nextTarget() succeed under the
                // same lock.
                target = nextTarget();
                key = m_pictures[size_t(target)];
            }
        }
        if (reopen) {
            // No target while opening, so interrupted() never stops an open for distance.
            target = INT32_MIN;
            if (path.empty())
                navigator.close();
            else
                navigator.open(path, true);
            continue;
        }
        TComPic* picture = navigator.goTo(key);
        std::shared_ptr<const CachedPicture> entry;
        if (picture) {
            auto built = buildCachedPicture(
                *picture, navigator.driver()->decoder.vpsRecord(), collector, target, key.period);
            // Records without a known POC go with every picture, besides those with this picture's
            // POC.
            for (const DecodeRecord& record : navigator.driver()->decoder.report().records())
                if (!record.pocKnown || record.poc == picture->poc())
                    built->records.push_back(record);
            entry = std::move(built);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The file changed while decoding, so the picture belongs to the old file and is
            // dropped.
            if (file != m_fileGeneration)
                continue;
            // A failed step or a full budget waits for the next follow.
            if (!entry) {
                // A cancelled step that reaches here came from a far jump, so the loop picks its
                // next target from the new shown index.
                if (!navigator.cancelled())
                    m_full = true;
                continue;
            }
            // Passing m_shown protects the shown picture and the unshown ones after it, so
            // decode-ahead does not evict its own work.
            if (!m_cache.insert(entry, false, m_shown)) {
                m_full = true;
                continue;
            }
        }
        // Called outside the lock, on this thread.
        if (onCached)
            onCached(target);
    }
}
