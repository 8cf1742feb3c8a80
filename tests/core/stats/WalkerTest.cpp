// gatherStatistics over hand-built coding data: which units the walk visits
// and with which sizes.
#include <gtest/gtest.h>

#include <memory>

#include "StatsExpect.h"
#include "common/TComDataCUPartition.h"
#include "common/TComPic.h"
#include "stats/gather/StatisticsWalker.h"

namespace {

// A picture of CTUs of 64x64 down to 8x8 coding units (4x4 units), no slices.
std::unique_ptr<TComPic> makePicture(uint32_t width, uint32_t height, int chromaFormatIdc = 1)
{
    TComSPS sps;
    sps.chromaFormatIdc = chromaFormatIdc;
    sps.picWidthInLumaSamples = width;
    sps.picHeightInLumaSamples = height;
    sps.maxCUWidth = 64;
    sps.maxCUHeight = 64;
    sps.maxTotalCUDepth = 4;
    sps.log2MinCodingBlockSize = 3;
    sps.log2DiffMaxMinCodingBlockSize = 3;
    auto pic = std::make_unique<TComPic>();
    if (!pic->create(sps, TComPPS(), nullptr))
        return nullptr;
    return pic;
}

// Units of a coding unit at depth d of a 64x64 CTU of 256 units.
uint32_t unitsAt(uint32_t d) { return 256u >> (2 * d); }

void setLeaf(TComDataCU& ctu, uint32_t first, uint32_t depth, int predMode, int partMode, bool skip = false)
{
    ctu.setCuDepth(static_cast<int>(depth), first);
    ctu.setSkipFlag(skip, first, depth);
    ctu.setParsedPredMode(predMode, first, depth);
    ctu.setPartSize(partMode, first, depth);
    ctu.setTuDepth(0, first, depth);
    ctu.setPcmFlag(false, first, depth);
    ctu.setIntraDir(0, 0, first, depth);
    ctu.setIntraDir(1, 0, first, depth);
}

} // namespace

TEST(StatisticsWalker, CountsEveryUnitKindOfAHandBuiltCtu)
{
    auto pic = makePicture(64, 64);
    ASSERT_TRUE(pic);
    TComDataCU& ctu = *pic->getCtu(0);

    // Quadrant 0: skipped 32x32 inter coding unit.
    setLeaf(ctu, 0, 1, MODE_INTER, PART_2Nx2N, true);
    ctu.setMergeFlag(true, 0, 1, 0);
    // Quadrant 1: 32x32 intra 2Nx2N, transform tree split into four 16x16, luma 26.
    setLeaf(ctu, 64, 1, MODE_INTRA, PART_2Nx2N);
    ctu.setTuDepth(1, 64, 1);
    ctu.setIntraDir(0, 26, 64, 1);
    ctu.setIntraDir(1, 36, 64, 1);
    // Quadrant 2: 32x32 inter 2NxN, first unit merged, second AMVP.
    setLeaf(ctu, 128, 1, MODE_INTER, PART_2NxN);
    ctu.setMergeFlag(true, 128, 1, 0);
    ctu.setMergeFlag(false, 160, 1, 1);
    // Quadrant 3: four 16x16, the first split into four 8x8; the first 8x8 is
    // intra NxN with modes 0, 1, 10, 26 and chroma 4, the rest intra 2Nx2N DC.
    for (uint32_t k = 0; k < 4; ++k) {
        setLeaf(ctu, 192 + 16 * k, 2, MODE_INTRA, PART_2Nx2N);
        ctu.setIntraDir(0, 1, 192 + 16 * k, 2);
    }
    for (uint32_t k = 0; k < 4; ++k) {
        setLeaf(ctu, 192 + 4 * k, 3, MODE_INTRA, PART_2Nx2N);
        ctu.setIntraDir(0, 1, 192 + 4 * k, 3);
    }
    ctu.setPartSize(PART_NxN, 192, 3);
    ctu.setTuDepth(1, 192, 3);
    const int modes[4] = { 0, 1, 10, 26 };
    for (uint32_t k = 0; k < 4; ++k)
        ctu.setIntraDir(0, modes[k], 192 + k, 4);
    ctu.setIntraDir(1, 4, 192, 3);

    FrameStatistics s;
    gatherStatistics(*pic, s);
    // Intra: 32x32, three 16x16, four 8x8; all 2Nx2N except one 8x8 NxN.
    EXPECT_TRUE(countsAre(s,
        { { 0, { 1, 64 } }, { 1, { 8, 64 + 3 * 16 + 4 * 4 } }, { 2, { 1, 64 } }, { 4, { 3, 192 } },
            { 5, { 3, 48 } }, { 6, { 4, 16 } }, { 42 + 36, { 1, 64 } },
            { 42 + 0, { 6, 3 * 16 + 3 * 4 } }, // recorded chroma 0 elsewhere
            { 42 + 4, { 1, 4 } }, { 7 + 26, { 2, 64 + 1 } }, { 7 + 1, { 7, 3 * 16 + 3 * 4 + 1 } },
            { 7 + 0, { 1, 1 } }, { 7 + 10, { 1, 1 } }, { 79, { 1, 64 } }, { 80, { 1, 32 } },
            { 81, { 1, 32 } }, { 82, { 7, 64 + 3 * 16 + 3 * 4 } }, { 83, { 1, 64 } }, { 85, { 1, 4 } } }));
}

TEST(StatisticsWalker, BoundaryCtusAreSplitDownToCodingUnitsInsideThePicture)
{
    // 96x40: the right CTU column and the bottom edge cut the CTUs.
    auto pic = makePicture(96, 40);
    ASSERT_TRUE(pic);
    for (uint32_t addr = 0; addr < pic->picSym().ctuCount(); ++addr) {
        TComDataCU& ctu = *pic->getCtu(addr);
        for (uint32_t z = 0; z < 256; z += unitsAt(1))
            setLeaf(ctu, z, 1, MODE_INTRA, PART_2Nx2N);
    }
    FrameStatistics s;
    gatherStatistics(*pic, s);
    // Top row: 32x32 units wherever they fit (two left, one right); rows
    // 32..39: one row of 8x8 units across the 96 samples.
    const int cus32 = 2 + 1;
    const int cus8 = 8 + 4;
    EXPECT_TRUE(countsAre(s,
        { { 1, { cus32 + cus8, cus32 * 64 + cus8 * 4 } }, { 4, { cus32, cus32 * 64 } },
            { 6, { cus8, cus8 * 4 } }, { 42, { cus32 + cus8, cus32 * 64 + cus8 * 4 } },
            { 7, { cus32 + cus8, cus32 * 64 + cus8 * 4 } },
            { 82, { cus32 + cus8, cus32 * 64 + cus8 * 4 } } }));
    EXPECT_EQ(s.areas[4] + s.areas[6], (96 / 4) * (40 / 4));
}

TEST(StatisticsWalker, GatheringTwiceGivesTheSameCounts)
{
    auto pic = makePicture(64, 64);
    ASSERT_TRUE(pic);
    setLeaf(*pic->getCtu(0), 0, 0, MODE_INTER, PART_2Nx2N, true);
    FrameStatistics s;
    gatherStatistics(*pic, s);
    FrameStatistics again = s;
    gatherStatistics(*pic, again);
    EXPECT_TRUE(countsAre(again, { { 0, { 1, 256 } }, { 3, { 1, 256 } }, { 79, { 1, 256 } } }));
}
