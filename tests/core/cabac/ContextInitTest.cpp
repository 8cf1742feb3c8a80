#include <gtest/gtest.h>

#include "dec/TComInputBitstream.h"
#include "dec/TDecBinCABAC.h"
#include "dec/TDecSbac.h"

namespace {

constexpr uint32_t kB = 0, kP = 1, kI = 2;

struct InitCase {
    const char* what;
    ContextSetId set;
    int y, x;
    uint32_t sliceType;
    int qp;
    bool cabacInitFlag;
    int pStateIdx, valMps; // worked out by hand from the initValue
};

class ContextInit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bitstream.payload() = {0x00, 0x00};
        m_sbac.setEngine(&m_engine);
        m_sbac.setBitstream(&m_bitstream);
    }
    TComInputBitstream m_bitstream;
    TDecBinCABAC m_engine;
    TDecSbac m_sbac;
};

TEST_F(ContextInit, StatesFollowSliceTypeInitFlagAndClippedQp)
{
    const InitCase cases[] = {
        // initValue 139, I: m = -5, n = 72, (-5 * 26) >> 4 = -9 -> 63
        {"split_cu_flag I", kCtxSplitCuFlag, 0, 0, kI, 26, false, 0, 0},
        // 197, P: m = 15, n = 24, 480 >> 4 = 30 -> 54
        {"cu_skip_flag P", kCtxCuSkipFlag, 0, 0, kP, 32, false, 9, 0},
        // B row 224: m = 25, n = -16, 750 >> 4 = 46 -> 30
        {"split_transform B", kCtxSplitTransformFlag, 0, 0, kB, 30, false, 33, 0},
        // P row 124: m = -10, n = 80, -300 >> 4 = -19 -> 61
        {"split_transform P", kCtxSplitTransformFlag, 0, 0, kP, 30, false, 2, 0},
        // cabac_init_flag swaps the B and P rows, not the I row (153 -> 56)
        {"split_transform P swapped", kCtxSplitTransformFlag, 0, 0, kP, 30, true, 33, 0},
        {"split_transform B swapped", kCtxSplitTransformFlag, 0, 0, kB, 30, true, 2, 0},
        {"split_transform I flag", kCtxSplitTransformFlag, 0, 0, kI, 30, true, 7, 0},
        // QP -12 is taken as 0 (80 -> pStateIdx 16, not 87 -> 23)
        {"split_transform P qp<0", kCtxSplitTransformFlag, 0, 0, kP, -12, false, 16, 1},
        // QP 60 is taken as 51: -510 >> 4 = -32 -> 48 (not 42)
        {"split_transform P qp>51", kCtxSplitTransformFlag, 0, 0, kP, 60, false, 15, 0},
        // 224 at QP 0: -16 clips to 1
        {"split_transform B qp 0", kCtxSplitTransformFlag, 0, 0, kB, 0, false, 62, 0},
        // sig_coeff_flag layout: luma transform-skip context after 27 luma
        // contexts (141: m = -5, n = 88, -110 >> 4 = -7 -> 81), chroma
        // contexts from 28 (140 -> 73), chroma transform skip last (111:
        // m = -15, n = 104, -330 >> 4 = -21 -> 83)
        {"sig luma ts I", kCtxSigCoeffFlag, 0, 27, kI, 22, false, 17, 1},
        {"sig chroma 0 I", kCtxSigCoeffFlag, 0, 28, kI, 22, false, 9, 1},
        {"sig chroma ts I", kCtxSigCoeffFlag, 0, 43, kI, 22, false, 19, 1},
        // sig luma 26 in P (154: m = 0, n = 64 -> 64)
        {"sig luma 26 P", kCtxSigCoeffFlag, 0, 26, kP, 40, false, 0, 1},
        // chroma cbf row, B (149: m = 0, n = 24)
        {"cbf_cb B", kCtxCbf, 1, 0, kB, 37, false, 39, 0},
        // chroma last prefix row, I, third context (63: m = -30, n = 104,
        // -780 >> 4 = -49 -> 55)
        {"last_y chroma 2 I", kCtxLastSigCoeffYPrefix, 1, 2, kI, 26, false, 8, 0},
        // 185: m = 10, n = 56, 260 >> 4 = 16 -> 72
        {"sao_type_idx P", kCtxSaoTypeIdx, 0, 0, kP, 26, false, 8, 1},
        // last greater1 context (chroma) in B, 182: m = 10, n = 32 -> 48
        {"greater1 23 B", kCtxCoeffAbsLevelGreater1Flag, 0, 23, kB, 26, false, 15, 0},
        // never-occurring combination filled with 154
        {"cu_skip_flag I", kCtxCuSkipFlag, 0, 1, kI, 26, false, 0, 1},
    };
    for (const InitCase& c : cases) {
        m_sbac.resetContexts(c.sliceType, c.qp, c.cabacInitFlag);
        const CabacContext& ctx = m_sbac.contextSet(c.set).at(c.y, c.x);
        EXPECT_EQ(int(ctx.pStateIdx()), c.pStateIdx) << c.what;
        EXPECT_EQ(int(ctx.valMps()), c.valMps) << c.what;
    }
}

TEST_F(ContextInit, ResetClearsRiceStatisticsAndCopyCarriesEverything)
{
    m_sbac.resetContexts(kP, 30, false);
    CabacContext* pool = m_sbac.contexts();
    for (int i = 0; i < kNumContexts; i++)
        pool[i].state = uint8_t((i * 7) % 126);
    for (int i = 0; i < 4; i++)
        m_sbac.riceStatistic(i) = uint32_t(3 + i);

    TDecSbac copy;
    copy.copyContextsFrom(m_sbac);
    for (int i = 0; i < kNumContexts; i++)
        ASSERT_EQ(copy.contexts()[i].state, pool[i].state) << "context " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(copy.riceStatistic(i), uint32_t(3 + i));
    // The copy's sets view its own pool.
    copy.contextSet(kCtxMvpFlag).at(0).state = 99;
    EXPECT_NE(m_sbac.contextSet(kCtxMvpFlag).at(0).state, 99);
    EXPECT_EQ(&copy.contextSet(kCtxMvpFlag).at(0), copy.contexts() + 180); // after the 180 contexts of the first 21 sets

    m_sbac.resetContexts(kP, 30, false);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(m_sbac.riceStatistic(i), 0u);
}

} // namespace
