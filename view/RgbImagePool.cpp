#include "view/RgbImagePool.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common/LargeBlock.h"

namespace {

// On huge pages where the system has them: a fresh 2160p buffer then faults
// 16 times instead of 8100.
struct Buffer {
    LargeBlock block;
    size_t bytes = 0;
};

struct Pool {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Buffer*> spare;
    // Buffers kept ready, of wantedBytes (0: none wanted).
    std::vector<Buffer*> ready;
    size_t wantedBytes = 0;
    bool filling = false; // the background thread is faulting one in
    bool threadStarted = false;
};

// Lives as long as the process: images may outlive every other object.
Pool& pool()
{
    static Pool* instance = new Pool;
    return *instance;
}

size_t imageBytes(int width, int height) { return size_t(width) * size_t(height) * 4; }

// Under the lock; the latest given back first.
Buffer* takeSpare(Pool& p, size_t bytes)
{
    for (size_t i = p.spare.size(); i-- > 0;) {
        if (p.spare[i]->bytes == bytes) {
            Buffer* buffer = p.spare[i];
            p.spare.erase(p.spare.begin() + ptrdiff_t(i));
            return buffer;
        }
    }
    return nullptr;
}

// Under the lock; returns the buffer to free (the oldest spare when the list
// is full), or null.
[[nodiscard]] Buffer* keepSpare(Pool& p, Buffer* buffer)
{
    p.spare.push_back(buffer);
    if (int(p.spare.size()) <= RgbImagePool::kKept)
        return nullptr;
    Buffer* oldest = p.spare.front();
    p.spare.erase(p.spare.begin());
    return oldest;
}

Buffer* allocate(size_t bytes)
{
    auto* buffer = new Buffer;
    try {
        buffer->block.allocate(bytes, true);
    } catch (const std::bad_alloc&) {
        delete buffer;
        return nullptr;
    }
    buffer->bytes = bytes;
    return buffer;
}

// Keeps kReady buffers of the wanted size ready; the faults of a fresh one are
// taken here, outside the lock.
void fillLoop()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.changed.wait(lock, [&] { return p.wantedBytes && int(p.ready.size()) < RgbImagePool::kReady; });
        const size_t bytes = p.wantedBytes;
        if (Buffer* spare = takeSpare(p, bytes)) {
            p.ready.push_back(spare);
            p.changed.notify_all();
            continue;
        }
        p.filling = true;
        lock.unlock();
        Buffer* buffer = allocate(bytes);
        if (buffer) {
            uint8_t* data = buffer->block.data();
            for (size_t offset = 0; offset < bytes; offset += 4096)
                data[offset] = 0;
        }
        lock.lock();
        p.filling = false;
        if (buffer && p.wantedBytes == bytes && int(p.ready.size()) < RgbImagePool::kReady) {
            p.ready.push_back(buffer);
        } else if (buffer) {
            if (Buffer* dropped = keepSpare(p, buffer)) {
                lock.unlock();
                delete dropped;
                lock.lock();
            }
        }
        p.changed.notify_all();
        if (!buffer) {
            // Out of memory: wait for the next prepare.
            p.wantedBytes = 0;
        }
    }
}

void giveBack(void* info)
{
    Buffer* dropped = nullptr;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        dropped = keepSpare(p, static_cast<Buffer*>(info));
        p.changed.notify_all();
    }
    delete dropped;
}

QImage wrap(Buffer* buffer, int width, int height)
{
    return QImage(buffer->block.data(), width, height, width * 4, QImage::Format_RGB32, giveBack, buffer);
}

} // namespace

QImage RgbImagePool::take(int width, int height, bool fromReady)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const size_t bytes = imageBytes(width, height);
    Buffer* buffer = nullptr;
    {
        Pool& p = pool();
        std::unique_lock<std::mutex> lock(p.mutex);
        if (fromReady && p.wantedBytes == bytes) {
            // A spare buffer beats waiting for one being faulted in.
            if (p.ready.empty())
                buffer = takeSpare(p, bytes);
            if (!buffer) {
                p.changed.wait(lock, [&] { return !p.ready.empty() || !p.filling; });
                if (!p.ready.empty()) {
                    // The next one comes at the next prepare, or from the
                    // buffer given back meanwhile.
                    buffer = p.ready.back();
                    p.ready.pop_back();
                }
            }
        }
        if (!buffer)
            buffer = takeSpare(p, bytes);
    }
    if (!buffer)
        buffer = allocate(bytes);
    return buffer ? wrap(buffer, width, height) : QImage();
}

void RgbImagePool::prepare(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t bytes = imageBytes(width, height);
    std::vector<Buffer*> stale;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.wantedBytes != bytes) {
            for (Buffer* buffer : p.ready)
                if (Buffer* dropped = keepSpare(p, buffer))
                    stale.push_back(dropped);
            p.ready.clear();
        }
        p.wantedBytes = bytes;
        if (!p.threadStarted) {
            p.threadStarted = true;
            // Blocked on the pool's condition for good once the process
            // ends; the pool it uses is never destroyed.
            std::thread(fillLoop).detach();
        }
        p.changed.notify_all();
    }
    for (Buffer* buffer : stale)
        delete buffer;
}

int RgbImagePool::spareCount()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return int(p.spare.size());
}

bool RgbImagePool::waitReady(int width, int height)
{
    const size_t bytes = imageBytes(width, height);
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.changed.wait(lock, [&] {
        return p.wantedBytes != bytes || (!p.filling && int(p.ready.size()) == RgbImagePool::kReady);
    });
    return p.wantedBytes == bytes;
}
