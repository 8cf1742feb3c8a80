#pragma once
// Blocks of per-unit CTU arrays handed between the pictures of one list: a
// finished picture that keeps only its compressed motion gives its block
// back, the next picture of the same geometry takes it instead of new memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class UnitStoragePool {
public:
    using Block = std::unique_ptr<uint8_t[]>;

    // A kept block of exactly bytes (contents left over from its last use),
    // else a new one. Kept blocks of other sizes are freed.
    Block take(size_t bytes);
    void give(Block block, size_t bytes);
    void clear() { m_blocks.clear(); }
    size_t keptCount() const { return m_blocks.size(); }

private:
    struct Kept {
        Block block;
        size_t bytes;
    };
    std::vector<Kept> m_blocks;
};
