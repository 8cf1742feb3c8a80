#include "view/RgbImagePool.h"

#include <mutex>
#include <new>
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
    std::vector<Buffer*> spare;
};

// Lives as long as the process: images may outlive every other object.
Pool& pool()
{
    static Pool* instance = new Pool;
    return *instance;
}

void giveBack(void* info)
{
    auto* buffer = static_cast<Buffer*>(info);
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (int(p.spare.size()) < RgbImagePool::kKept) {
            p.spare.push_back(buffer);
            return;
        }
    }
    delete buffer;
}

} // namespace

QImage RgbImagePool::take(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const size_t bytes = size_t(width) * size_t(height) * 4;
    Buffer* buffer = nullptr;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        for (size_t i = 0; i < p.spare.size(); i++) {
            if (p.spare[i]->bytes == bytes) {
                buffer = p.spare[i];
                p.spare.erase(p.spare.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    if (!buffer) {
        buffer = new Buffer;
        try {
            buffer->block.allocate(bytes, true);
        } catch (const std::bad_alloc&) {
            delete buffer;
            return QImage();
        }
        buffer->bytes = bytes;
    }
    return QImage(buffer->block.data(), width, height, width * 4, QImage::Format_RGB32, giveBack, buffer);
}

int RgbImagePool::spareCount()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return int(p.spare.size());
}
