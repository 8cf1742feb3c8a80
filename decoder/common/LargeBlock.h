#pragma once
// Zeroed memory for picture-sized buffers, from calloc or, for a large block
// that is written whole, mapped on its own, aligned to 2 MiB and offered to
// the kernel for huge pages: first touches then fault once per 2 MiB instead
// of once per 4 KiB. Blocks with parts that are never touched (picture
// margins) stay on small pages, which keeps those parts out of memory. With
// smallTail, only whole huge pages are used and the rest of the block stays
// on small pages, faulted in with one call (no memory lost to rounding).

#include <cstddef>
#include <cstdint>
#include <memory>

class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(size_t bytes, bool hugePages = false, bool smallTail = false);
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    LargeBlock(LargeBlock&& other) noexcept { swap(other); }
    LargeBlock& operator=(LargeBlock&& other) noexcept
    {
        LargeBlock(std::move(other)).swap(*this);
        return *this;
    }
    ~LargeBlock() { reset(); }

    // Throws std::bad_alloc when the memory cannot be had.
    void allocate(size_t bytes, bool hugePages = false, bool smallTail = false);
    void reset();
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }
    void swap(LargeBlock& other) noexcept;

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
};
