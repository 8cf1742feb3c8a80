#include "view/RgbImagePool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct Buffer {
    void* data = nullptr;
    size_t bytes = 0;
};

struct Pool {
    std::mutex mutex;
    std::vector<Buffer> spare;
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
            p.spare.push_back(*buffer);
            buffer->data = nullptr;
        }
    }
    std::free(buffer->data);
    delete buffer;
}

} // namespace

QImage RgbImagePool::take(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const size_t bytes = size_t(width) * size_t(height) * 4;
    auto* buffer = new Buffer;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        for (size_t i = 0; i < p.spare.size(); i++) {
            if (p.spare[i].bytes == bytes) {
                *buffer = p.spare[i];
                p.spare.erase(p.spare.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    if (!buffer->data) {
        buffer->data = std::malloc(bytes);
        buffer->bytes = bytes;
        if (!buffer->data) {
            delete buffer;
            return QImage();
        }
    }
    return QImage(
        static_cast<uchar*>(buffer->data), width, height, width * 4, QImage::Format_RGB32, giveBack, buffer);
}

int RgbImagePool::spareCount()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return int(p.spare.size());
}
