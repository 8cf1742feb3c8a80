// Picture-sized blocks: zeroed, writable over the whole size asked for, on
// either allocation path, and handed over by moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "common/LargeBlock.h"

TEST(LargeBlock, ZeroedAndWritableOnEveryPath)
{
    struct Case {
        size_t bytes;
        bool hugePages;
        bool smallTail;
    };
    // Sizes of 100 bytes, 5 MiB + 3 and 1.5 MiB + 5 cover small blocks, large blocks with and
    // without huge pages, and a small tail. Zeroing is sampled every 997 bytes, and the first and
    // last bytes asked for must be writable.
    for (const Case& c : { Case { 100, false, false }, Case { 100, true, false },
             Case { (5u << 20) + 3, false, false }, Case { (5u << 20) + 3, true, false },
             Case { (5u << 20) + 3, true, true }, Case { (3u << 19) + 5, true, true } }) {
        LargeBlock block(c.bytes, c.hugePages, c.smallTail);
        ASSERT_TRUE(block);
        ASSERT_GE(block.size(), c.bytes);
        size_t nonZero = 0;
        for (size_t i = 0; i < c.bytes; i += 997)
            nonZero += block.data()[i] != 0;
        EXPECT_EQ(nonZero, 0u) << c.bytes;
        block.data()[0] = 1;
        block.data()[c.bytes - 1] = 2;
#if defined(__linux__)
        // On Linux, large huge-page blocks are 2 MiB aligned. With a small tail, 5 MiB + 3 rounds
        // up to 5 MiB + 4096; otherwise it rounds up to 6 MiB.
        if (c.hugePages && c.bytes > (1u << 20)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % (2u << 20), 0u);
            // Rounded to small pages only, with a small tail.
            EXPECT_EQ(block.size(),
                c.smallTail ? (c.bytes + 4095) / 4096 * 4096
                            : (c.bytes + (2u << 20) - 1) / (2u << 20) * (2u << 20));
        }
#endif

        // A move leaves the source empty and carries the data over; reset then empties the block.
        LargeBlock moved(std::move(block));
        EXPECT_FALSE(block);
        EXPECT_EQ(moved.data()[c.bytes - 1], 2);
        moved.reset();
        EXPECT_FALSE(moved);
    }
}
