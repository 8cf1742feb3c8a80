/*
 * Implements LargeBlock's allocation paths. allocate drops any previous block, then on Linux maps
 * a private anonymous region for large huge-page requests and otherwise falls back to zeroed
 * calloc memory. m_mapped records which path was taken, so reset releases the memory with the
 * matching munmap or free. swap exchanges all three fields, and the move operations rely on that.
 */
#include "common/LargeBlock.h"

#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this, huge pages would mostly hold nothing.
constexpr size_t kMapThreshold = size_t(1) << 20;
constexpr size_t kSmallPage = 4096;

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

} // namespace

LargeBlock::LargeBlock(size_t bytes, bool hugePages, bool smallTail)
{
    allocate(bytes, hugePages, smallTail);
}

void LargeBlock::allocate(size_t bytes, bool hugePages, bool smallTail)
{
    reset();
    // Zero bytes leaves the block empty: data() is null and size() is 0.
    if (bytes == 0)
        return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (hugePages && bytes >= kMapThreshold) {
        const size_t page = smallTail ? kSmallPage : kHugePage;
        // Rounds up to the page unit. With 4 KiB pages, 3 MiB + 1 byte becomes 3 MiB + 4 KiB. With
        // 2 MiB pages, it becomes 4 MiB.
        const size_t length = (bytes + page - 1) / page * page;
        // Room to align the start; the unused head and tail are given back.
        void* raw
            = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
            // Rounds up to the next 2 MiB boundary. The extra kHugePage mapped above keeps aligned
            // + length inside the mapping.
            const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
            if (aligned > start)
                munmap(raw, aligned - start);
            const uintptr_t end = start + length + kHugePage;
            if (end > aligned + length)
                munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
            // Only whole huge pages get MADV_HUGEPAGE. With smallTail, a 5 MiB length gives huge =
            // 4 MiB and a 1 MiB tail that is populated on small pages. Without smallTail, length
            // is a multiple of 2 MiB and there is no tail.
            const size_t huge = length / kHugePage * kHugePage;
            if (huge)
                madvise(reinterpret_cast<void*>(aligned), huge, MADV_HUGEPAGE);
            // Faulting page by page is slow; a failure leaves the pages to fault later.
            if (length > huge)
                madvise(reinterpret_cast<void*>(aligned + huge), length - huge, MADV_POPULATE_WRITE);
            m_data = reinterpret_cast<uint8_t*>(aligned);
            m_size = length;
            m_mapped = true;
            return;
        }
    }
#endif
    // The size kept is the requested byte count, not rounded up, unlike the mapped path.
    m_data = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!m_data)
        throw std::bad_alloc();
    m_size = bytes;
    m_mapped = false;
}

void LargeBlock::reset()
{
    if (!m_data)
        return;
#if defined(__linux__)
    if (m_mapped)
        munmap(m_data, m_size);
    else
        std::free(m_data);
#else
    std::free(m_data);
#endif
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

void LargeBlock::swap(LargeBlock& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_mapped, other.m_mapped);
}
