// The one-second bitrate line: at 2 pictures per second the window holds two
// pictures; before it fills, the pictures so far stand for the second.
//   bytes 100, 200, 300 -> 800*2/1, 2400*2/2, 4000*2/2 bit/s.

#include <gtest/gtest.h>

#include "streaminfo/StreamSummary.h"

namespace {

TEST(MovingBitrate, OneSecondWindow)
{
    std::vector<PictureInfo> pictures(3);
    pictures[0].bytes = 100;
    pictures[1].bytes = 200;
    pictures[2].bytes = 300;
    const std::vector<double> rates = movingBitrate(pictures, 2);
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_DOUBLE_EQ(rates[0], 1600);
    EXPECT_DOUBLE_EQ(rates[1], 2400);
    EXPECT_DOUBLE_EQ(rates[2], 4000);
    // Without a frame rate there is no line.
    EXPECT_EQ(movingBitrate(pictures, 0), std::vector<double>(3, 0.0));
}

} // namespace
