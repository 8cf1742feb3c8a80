// The block-wise vector fill against the element loop: every count around
// the block size, any start alignment, nothing written outside the run.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/TComMvStore.h"

TEST(MotionVectorFill, MatchesTheElementLoopAndStaysInsideTheRun)
{
    // The fixed seed makes every run draw the same values, so a failing count/offset/index triple
    // can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> component(-32768, 32767);
    const MotionVector edgeValues[] = {MotionVector(), MotionVector(-32768, 32767), MotionVector(-1, -1),
                                       MotionVector(32767, -32768)};
    std::vector<uint32_t> counts;
    for (uint32_t n = 0; n <= 40; ++n)
        counts.push_back(n);
    // Counts 0 to 40 cover every short run length, and 255 and 256 add two long runs that differ
    // by one.
    counts.push_back(255);
    counts.push_back(256);
    for (uint32_t count : counts) {
        for (uint32_t offset = 0; offset < 4; ++offset) {
            // Count modulo 5 picks the value. Count 7 gives 2, so MotionVector(-1, -1). Count 9
            // gives 4, so a random pair.
            const MotionVector value = count % 5 < 4 ? edgeValues[count % 5]
                                                     : MotionVector(component(random), component(random));
            // The eight spare elements leave room for any offset up to 3 plus untouched elements
            // after the run, which the loop below compares with the background.
            std::vector<MotionVector> background(count + 8);
            for (MotionVector& v : background)
                v = MotionVector(component(random), component(random));
            std::vector<MotionVector> fast = background;
            std::vector<MotionVector> plain = background;
            fillMotionVectors(fast.data() + offset, value, count);
            fillMotionVectorsPlain(plain.data() + offset, value, count);
            for (size_t i = 0; i < background.size(); ++i) {
                const bool inRun = i >= offset && i < offset + count;
                ASSERT_EQ(plain[i], inRun ? value : background[i]) << count << "/" << offset << "/" << i;
                ASSERT_EQ(fast[i], plain[i]) << count << "/" << offset << "/" << i;
            }
        }
    }
}
