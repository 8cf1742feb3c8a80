#pragma once
// Decodes the pictures that follow the shown one, in output order, into the
// picture cache. Runs its own navigator (file mapping, decoder) on a thread
// of its own, so the window's navigator keeps its position and pictures. It
// steps one picture at a time and waits between NAL units while paused: the
// navigation worker pauses it for every request it runs.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PictureKey.h"

class PictureCache;

class DecodeAhead {
public:
    // At most this many pictures past the shown one are decoded.
    static constexpr int kMaxAhead = 64;

    explicit DecodeAhead(PictureCache& cache);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // A new file and its pictures in output order; decoding starts after
    // the first follow().
    void open(const std::string& path, std::vector<PictureKey> pictures);
    void close();
    // The window shows the picture at this position in output order now:
    // decode the ones after it.
    void follow(int32_t shownIndex);
    // Nested; nothing is decoded while any pause holds.
    void pause();
    void resume();
    // Stops for good; the destructor calls it.
    void shutdown();

    // Nothing left to decode for the shown picture (for tests and the bench).
    bool idle() const;
    // Called on the decode-ahead thread after a picture was added, and
    // whenever it becomes idle.
    std::function<void(int32_t index)> onCached;
    std::function<void()> onIdle;

private:
    void run();
    // The next index to decode, or INT32_MIN; under the lock.
    int32_t nextTarget() const;
    bool interrupted(uint64_t generation, int32_t target);

    PictureCache& m_cache;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_path;
    std::vector<PictureKey> m_pictures; // in output order
    int32_t m_shown = INT32_MIN;
    uint64_t m_generation = 0; // opens, closes and follows
    uint64_t m_fileGeneration = 0; // opens and closes
    uint64_t m_openedFile = 0; // the generation the thread's navigator has open
    int m_pauses = 0;
    bool m_full = false; // the last insert was refused: wait for the next follow
    bool m_working = false;
    bool m_quit = false;
    std::thread m_thread;
};
