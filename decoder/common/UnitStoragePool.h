#pragma once
// Blocks of per-unit CTU arrays handed between the pictures of one list: a
// finished picture that keeps only its compressed motion gives its block
// back, the next picture of the same geometry takes it instead of new memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/LargeBlock.h"

class UnitStoragePool {
public:
    using Block = LargeBlock;

    // A kept block of at least bytes (contents left over from its last use),
    // else a new one. Kept blocks of other sizes are freed.
    Block take(size_t bytes);
    void give(Block block);
    void clear() { m_blocks.clear(); }
    size_t keptCount() const { return m_blocks.size(); }

private:
    std::vector<Block> m_blocks;
};
