/*
 * Hands out kept blocks under the pool's lock and makes new ones outside it.
 */
#include "common/UnitStoragePool.h"

UnitStoragePool::Block UnitStoragePool::take(size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_blocks.empty()) {
            Block kept = std::move(m_blocks.back());
            m_blocks.pop_back();
            // A block is reused only if it has at least bytes and less than 2 MiB to spare; each
            // other block popped is dropped, so one take can empty the pool.
            if (kept.size() >= bytes && kept.size() - bytes < (size_t(2) << 20))
                return kept;
        }
    }
    return Block(bytes, true);
}

void UnitStoragePool::give(Block block)
{
    // An empty block is not kept.
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.push_back(std::move(block));
}
