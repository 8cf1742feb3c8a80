#include "common/UnitStoragePool.h"

UnitStoragePool::Block UnitStoragePool::take(size_t bytes)
{
    while (!m_blocks.empty()) {
        Kept kept = std::move(m_blocks.back());
        m_blocks.pop_back();
        if (kept.bytes == bytes)
            return std::move(kept.block);
    }
    return Block(new uint8_t[bytes]);
}

void UnitStoragePool::give(Block block, size_t bytes)
{
    if (block)
        m_blocks.push_back({ std::move(block), bytes });
}
