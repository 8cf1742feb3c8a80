#pragma once
// Blocks of per-unit CTU arrays handed between the pictures of one list: a
// finished picture that keeps only its compressed motion gives its block
// back, the next picture of the same geometry takes it instead of new memory.
// A picture may be created on another thread than the one giving blocks
// back (buffers made ahead), so the kept blocks are behind a lock.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/LargeBlock.h"

class UnitStoragePool {
public:
    using Block = LargeBlock;

    // A kept block of at least bytes (contents left over from its last use),
    // else a new one. Kept blocks of other sizes are freed.
    Block take(size_t bytes);
    void give(Block block);
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.clear();
    }
    size_t keptCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;
};
