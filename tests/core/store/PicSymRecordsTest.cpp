// The CTU objects and SAO parameters of a picture's symbol store: one per
// CTU after every create, made anew when the geometry changes, and back to
// their start values on a store used again: at once when the store records
// syntax, otherwise once a CTU is started or the picture's leftovers are reset.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "common/TComPic.h"

namespace {

// Writes of a decoded CTU (which come after its start).
void dirty(TComPic& pic, uint32_t addr)
{
    TComPicSym& sym = pic.picSym();
    sym.initCtu(pic, addr);
    SaoComponentParams& p = sym.saoParams(addr)->components[COMPONENT_Cr];
    p.mode = 1;
    p.type = 2;
    p.offsets[31] = 7;
    TComDataCU& ctu = *sym.ctu(addr);
    ctu.setPartSize(PART_2Nx2N, 0, 0);
    ctu.setPredMode(MODE_INTRA, 0, 0);
}

void expectFresh(TComPicSym& sym, uint32_t addr)
{
    SCOPED_TRACE(addr);
    for (const SaoComponentParams& p : sym.saoParams(addr)->components) {
        EXPECT_EQ(p.mode, 0);
        EXPECT_EQ(p.type, -1);
        EXPECT_EQ(p.offsets[31], 0);
    }
    const TComDataCU& ctu = *sym.ctu(addr);
    EXPECT_FALSE(ctu.stale());
    for (uint32_t u = 0; u < ctu.unitsPerCtu(); ++u) {
        ASSERT_EQ(ctu.partSize(u), PART_NOT_SET) << u;
        ASSERT_EQ(ctu.predMode(u), MODE_NOT_SET) << u;
    }
}

} // namespace

TEST(PicSymRecords, RecreatedStoreHasOneFreshRecordPerCtu)
{
    struct Step {
        uint32_t width, height;
        uint32_t ctus;
    };
    // Same geometry twice, then larger, then smaller.
    const Step steps[] = { { 64, 64, 4 }, { 64, 64, 4 }, { 200, 100, 28 }, { 32, 32, 1 } };
    for (bool capture : { true, false }) {
        SCOPED_TRACE(capture ? "recording syntax" : "not recording syntax");
        TComPic pic;
        TComPicSym& sym = pic.picSym();
        for (const Step& step : steps) {
            const TComSPS sps = makeSps(step.width, step.height, 32, 3, 1, 2);
            ASSERT_TRUE(sym.create(sps, makePps(), 3, &pic, nullptr, capture));
            ASSERT_EQ(sym.ctuCount(), step.ctus);
            EXPECT_EQ(sym.ctu(step.ctus), nullptr);
            EXPECT_EQ(sym.saoParams(step.ctus), nullptr);
            for (uint32_t a = 0; a < step.ctus; ++a) {
                ASSERT_NE(sym.ctu(a), nullptr);
                EXPECT_EQ(sym.ctu(a)->ctuAddr(), a);
                EXPECT_EQ(sym.ctu(a)->stale(), !capture);
            }
            // Every other CTU started, then the rest reset.
            for (uint32_t a = 0; a < step.ctus; a += 2)
                sym.initCtu(pic, a);
            sym.resetStaleCtus();
            for (uint32_t a = 0; a < step.ctus; ++a)
                expectFresh(sym, a);
            // Left behind for the next create to clear.
            for (uint32_t a = 0; a < step.ctus; ++a)
                dirty(pic, a);
        }
        sym.destroy();
        EXPECT_EQ(sym.ctu(0), nullptr);
        EXPECT_EQ(sym.saoParams(0), nullptr);
    }
}

TEST(PicSymRecords, StartedCtusKeepWhatTheirDecodingWrote)
{
    // The leftovers' reset leaves a CTU that was started alone, even one
    // whose decoding stopped part way.
    TComPic pic;
    TComPicSym& sym = pic.picSym();
    const TComSPS sps = makeSps(64, 64, 32, 3, 1, 2);
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(sym.create(sps, makePps(), 3, &pic, nullptr, false));
        dirty(pic, 1);
        sym.resetStaleCtus();
        EXPECT_EQ(sym.saoParams(1)->components[COMPONENT_Cr].mode, 1);
        EXPECT_EQ(sym.ctu(1)->predMode(0), MODE_INTRA);
        for (uint32_t a : { 0u, 2u, 3u })
            expectFresh(sym, a);
        dirty(pic, 0);
    }
}
