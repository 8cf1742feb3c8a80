// Counting rules per coding unit, inter prediction unit and intra transform
// unit, with plain values as the collection pass hands them over.
#include <gtest/gtest.h>

#include "StatsExpect.h"

namespace {

// Plain integer codes that the counting calls take for prediction mode, partition mode and chroma
// format; Nx2N is 2, as the out-of-range case shows.
constexpr int kInter = 0;
constexpr int kIntra = 1;
constexpr int k2Nx2N = 0;
constexpr int k2NxN = 1;
constexpr int kNxN = 3;
constexpr int k420 = 1;

// Entry indices: luma modes start at 7, so luma(26) is 33; chroma modes start at 42 and partition
// modes at 82, so part(kNxN) is 85. Entries 79 to 81 hold the inter prediction-unit labels.
int luma(int mode) { return 7 + mode; }
int chroma(int mode) { return 42 + mode; }
int part(int mode) { return 82 + mode; }

} // namespace

// Areas count 4x4 units, so a 64x64 coding unit adds 4096 / 16 = 256. That area goes to entry 0
// (skip), entry 3 (size 64) and, through its prediction unit, entry 79. No partition entry is
// expected for a skipped unit.
TEST(Counting, Skipped64x64CodingUnitCountsSkipSizeAndSkipPuButNoPartition)
{
    FrameStatistics s;
    s.countCodingUnit(64, true, kInter, k2Nx2N, 0, k420);
    s.countInterPredictionUnit(64, 64, FrameStatistics::interPuLabel(true, true));
    EXPECT_TRUE(countsAre(s, { { 0, { 1, 256 } }, { 3, { 1, 256 } }, { 79, { 1, 256 } } }));
}

// Each 4x4 transform unit adds one luma count with area 1. The chroma mode and the partition are
// counted once, with the whole 8x8 area of 4 units.
TEST(Counting, Intra8x8NxNCountsFourLumaModesOneChromaModeAndOnePartition)
{
    FrameStatistics s;
    s.countCodingUnit(8, false, kIntra, kNxN, 4, k420);
    const int modes[4] = { 0, 1, 10, 26 };
    for (uint32_t z = 0; z < 4; ++z)
        s.countIntraTransformUnit(8, kNxN, z, 4, 4, modes[z], 4, k420);
    EXPECT_TRUE(countsAre(s,
        { { 1, { 1, 4 } }, { 6, { 1, 4 } }, { chroma(4), { 1, 4 } }, { part(kNxN), { 1, 4 } },
            { luma(0), { 1, 1 } }, { luma(1), { 1, 1 } }, { luma(10), { 1, 1 } }, { luma(26), { 1, 1 } } }));
}

// The luma mode is counted once with the coding unit's 64 units, not once per transform unit, even
// though four calls each pass mode 26.
TEST(Counting, Intra32x32With2Nx2NCountsOneLumaModeWithTheWholeAreaWhateverTheTransformSplit)
{
    FrameStatistics s;
    s.countCodingUnit(32, false, kIntra, k2Nx2N, 36, k420);
    // Four 16x16 transform units at units 0, 16, 32, 48 of the coding unit.
    for (uint32_t z = 0; z < 64; z += 16)
        s.countIntraTransformUnit(32, k2Nx2N, z, 16, 16, 26, 36, k420);
    EXPECT_TRUE(countsAre(s,
        { { 1, { 1, 64 } }, { 4, { 1, 64 } }, { chroma(36), { 1, 64 } }, { part(k2Nx2N), { 1, 64 } },
            { luma(26), { 1, 64 } } }));
}

TEST(Counting, InterCodingUnitCountsEachPredictionUnitByItsLabelAndSize)
{
    FrameStatistics s;
    // Inter coding units add no chroma entry even though a chroma mode is passed.
    s.countCodingUnit(16, false, kInter, k2NxN, 0, k420);
    // With a false first argument, a true second argument lands in entry 80 and a false one in
    // entry 81, the same entry as Amvp. So 16x8 adds 8 to entry 80, and 16x8 plus 32x8 gives 8 +
    // 16 = 24 in entry 81.
    s.countInterPredictionUnit(16, 8, FrameStatistics::interPuLabel(false, true));
    s.countInterPredictionUnit(16, 8, FrameStatistics::interPuLabel(false, false));
    // Asymmetric 2NxnU unit of a 32x32 coding unit: 32x8.
    s.countInterPredictionUnit(32, 8, InterPuLabel::Amvp);
    EXPECT_TRUE(countsAre(s,
        { { 2, { 1, 16 } }, { 5, { 1, 16 } }, { part(k2NxN), { 1, 16 } }, { 80, { 1, 8 } },
            { 81, { 2, 24 } } }));
}

TEST(Counting, ChromaModeIsMappedOnlyIn422)
{
    struct Case {
        int format;
        int recorded;
        int counted;
    };
    // Only format 2 changes the mode: 36, 10 and 0 stay as they are, while 3 becomes 2, 7 becomes
    // 5, 20 becomes 23 and 34 becomes 31.
    const Case cases[] = {
        { 1, 3, 3 }, { 1, 36, 36 }, // 4:2:0 counts as recorded
        { 2, 36, 36 }, { 2, 10, 10 }, { 2, 3, 2 }, { 2, 7, 5 }, { 2, 20, 23 }, { 2, 34, 31 }, { 2, 0, 0 },
        { 0, 0, 0 }, // 4:0:0 records 0 for every coding unit
    };
    for (const Case& c : cases) {
        // A fresh object per case keeps counts from adding up across cases.
        FrameStatistics s;
        s.countCodingUnit(16, false, kIntra, k2Nx2N, c.recorded, c.format);
        EXPECT_TRUE(countsAre(s,
            { { 1, { 1, 16 } }, { 5, { 1, 16 } }, { part(k2Nx2N), { 1, 16 } },
                { chroma(c.counted), { 1, 16 } } }))
            << "format " << c.format << " mode " << c.recorded;
    }
}

TEST(Counting, Chroma444IsCountedPerNxNTransformUnitOnly)
{
    FrameStatistics s;
    // In format 3 the chroma mode given to the coding unit (36) is not counted. Each NxN transform
    // call adds its own chroma 7 with count 1 and area 1, while its luma adds area 4, giving 4/4
    // and 4/16.
    s.countCodingUnit(16, false, kIntra, kNxN, 36, 3);
    for (uint32_t z = 0; z < 16; z += 4)
        s.countIntraTransformUnit(16, kNxN, z, 8, 8, 2, 7, 3);
    EXPECT_TRUE(countsAre(s,
        { { 1, { 1, 16 } }, { 5, { 1, 16 } }, { part(kNxN), { 1, 16 } }, { luma(2), { 4, 16 } },
            { chroma(7), { 4, 4 } } }));

    // With 2Nx2N no chroma entry appears at all, from neither the coding unit nor the transform
    // unit.
    FrameStatistics whole;
    whole.countCodingUnit(16, false, kIntra, k2Nx2N, 36, 3);
    whole.countIntraTransformUnit(16, k2Nx2N, 0, 16, 16, 2, 36, 3);
    EXPECT_TRUE(countsAre(
        whole, { { 1, { 1, 16 } }, { 5, { 1, 16 } }, { part(k2Nx2N), { 1, 16 } }, { luma(2), { 1, 16 } } }));
}

TEST(Counting, ValuesOutsideTheirRangeAreNotCounted)
{
    // Only the intra count of the size-128 call survives. Its area still follows the size, 128 *
    // 128 / 16 = 1024, although no size entry exists for 128.
    FrameStatistics s;
    s.countCodingUnit(4, false, 2, 8, 0, k420); // no prediction mode, size or partition
    s.countCodingUnit(128, false, kIntra, -1, 37, k420); // intra, chroma 37 and size 128 ignored
    // Luma mode 35 is past the last counted mode, and in 4:2:0 chroma is never taken from
    // transform units.
    s.countIntraTransformUnit(8, kNxN, 0, 4, 4, 35, 0, k420);
    s.countIntraTransformUnit(8, 2, 0, 4, 4, 5, 0, k420); // Nx2N is neither NxN nor 2Nx2N
    // Label 3 is past the three labels that are counted.
    s.countInterPredictionUnit(8, 8, static_cast<InterPuLabel>(3));
    EXPECT_TRUE(countsAre(s, { { 1, { 1, 1024 } } }));
}

// reset clears counts and areas, while the chart settings valueType, category and showPercent keep
// their values.
TEST(Counting, ResetZeroesCountersAndKeepsChartSettings)
{
    FrameStatistics s;
    s.valueType = 1;
    s.category = 4;
    s.showPercent = true;
    s.countCodingUnit(64, true, kInter, k2Nx2N, 0, k420);
    s.reset();
    EXPECT_TRUE(countsAre(s, {}));
    EXPECT_EQ(s.valueType, 1);
    EXPECT_EQ(s.category, 4);
    EXPECT_TRUE(s.showPercent);
}
