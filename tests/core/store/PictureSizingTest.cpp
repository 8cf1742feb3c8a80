// Sizing of pictures, planes and CTU stores for every CTU size and chroma
// format, and reuse of their memory.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

// CTU size in samples, maximum depth and chroma format idc. As the shifts below show, 0 has no
// chroma planes, 1 halves both directions, 2 halves only the width and 3 halves neither.
struct Geometry {
    uint32_t ctu;
    uint32_t depth;
    int chroma;
};

// Each depth divides its CTU size down to 4-sample units: 16 >> 2, 32 >> 3 and 64 >> 4 are all 4.
const Geometry kGeometries[] = {
    {16, 2, 0}, {16, 2, 1}, {16, 2, 2}, {16, 2, 3}, {32, 3, 0}, {32, 3, 1},
    {32, 3, 2}, {32, 3, 3}, {64, 4, 0}, {64, 4, 1}, {64, 4, 2}, {64, 4, 3},
};

}  // namespace

TEST(PictureSizing, PlanesOffsetsAndCtuStoresFollowTheGeometry)
{
    // 200 x 120 is not a multiple of any CTU size: the last column and row are partial.
    const int width = 200;
    const int height = 120;
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE("ctu " + std::to_string(g.ctu) + " chroma " + std::to_string(g.chroma));
        TestPicture tp;
        ASSERT_TRUE(tp.create(makeSps(width, height, g.ctu, g.depth, g.chroma), makePps()));
        const TComPicSym& sym = tp.pic->picSym();
        // Rounded up: 200 / 16 gives 13 columns and 120 / 16 gives 8 rows, and with 64 the grid is
        // 4 x 2.
        const uint32_t widthInCtus = (width + g.ctu - 1) / g.ctu;
        const uint32_t heightInCtus = (height + g.ctu - 1) / g.ctu;
        EXPECT_EQ(sym.frameWidthInCtus(), widthInCtus);
        EXPECT_EQ(sym.ctuCount(), widthInCtus * heightInCtus);
        // One unit per 4x4 square, so depth 3 gives 8 x 8 = 64 units.
        EXPECT_EQ(sym.unitsPerCtu(), 1u << (2 * g.depth));
        EXPECT_EQ(sym.minUnitWidth(), 4u);

        const int sx = (g.chroma == 1 || g.chroma == 2) ? 1 : 0;
        const int sy = g.chroma == 1 ? 1 : 0;
        const TComDataCU& last = tp.ctu(sym.ctuCount() - 1);
        EXPECT_EQ(last.partCount(), 1u << (2 * g.depth));
        EXPECT_EQ(last.minUnitSize(), 4u);
        EXPECT_EQ(last.coeffCountPerCtu(COMPONENT_Y), g.ctu * g.ctu);
        // Cr holds the CTU area shifted by both chroma shifts, so a 32 CTU in 4:2:0 gives 1024 >>
        // 2 = 256.
        EXPECT_EQ(last.coeffCountPerCtu(COMPONENT_Cr), g.chroma == 0 ? 0u : (g.ctu * g.ctu) >> (sx + sy));
        EXPECT_EQ(last.coeff(COMPONENT_Cb) == nullptr, g.chroma == 0);

        TComPicYuv& yuv = *tp.pic->reconstruction();
        // The margin is one CTU plus 16 samples on each side. For CTU 64 it is 80, which gives a
        // luma stride of 200 + 160 = 360 and an origin 80 * 360 + 80 samples into the buffer.
        const int margin = static_cast<int>(g.ctu) + 16;
        EXPECT_EQ(yuv.validComponents(), g.chroma == 0 ? 1 : 3);
        EXPECT_EQ(yuv.stride(COMPONENT_Y), width + 2 * margin);
        EXPECT_EQ(yuv.bufferSize(COMPONENT_Y), size_t(width + 2 * margin) * (height + 2 * margin));
        EXPECT_EQ(yuv.origin(COMPONENT_Y) - yuv.buffer(COMPONENT_Y), margin * (width + 2 * margin) + margin);
        for (int comp = 1; comp < 3; ++comp) {
            if (g.chroma == 0) {
                EXPECT_EQ(yuv.origin(comp), nullptr);
                continue;
            }
            EXPECT_EQ(yuv.width(comp), width >> sx);
            EXPECT_EQ(yuv.height(comp), height >> sy);
            EXPECT_EQ(yuv.stride(comp), (width + 2 * margin) >> sx);
            EXPECT_EQ(yuv.bufferSize(comp), size_t(yuv.stride(comp)) * ((height + 2 * margin) >> sy));
            // Chroma planes take the luma stride and margin shifted by the format's shifts.
            EXPECT_EQ(yuv.origin(comp) - yuv.buffer(comp), (margin >> sy) * yuv.stride(comp) + (margin >> sx));
        }
        // Offsets of 4:0:0 chroma still follow the CTU grid with shifts (0, 0).
        const int csx = g.chroma == 0 ? 0 : sx;
        const int csy = g.chroma == 0 ? 0 : sy;
        const int chromaStride = (width + 2 * margin) >> csx;

        // Every unit of the partial bottom-right CTU lands at its own sample position.
        const uint32_t addr = sym.ctuCount() - 1;
        const uint32_t ctuX = (addr % widthInCtus) * g.ctu;
        const uint32_t ctuY = (addr / widthInCtus) * g.ctu;
        const uint32_t side = 1u << g.depth;
        for (uint32_t uy = 0; uy < side; ++uy) {
            for (uint32_t ux = 0; ux < side; ++ux) {
                // unitAddress takes the z-order index while unitOffset takes the raster index uy *
                // side + ux, so both orderings are checked against one position.
                const uint32_t z = mortonIndex(ux, uy);
                const int lumaOffset = int(ctuY + uy * 4) * yuv.stride(COMPONENT_Y) + int(ctuX + ux * 4);
                EXPECT_EQ(yuv.unitAddress(COMPONENT_Y, addr, z) - yuv.origin(COMPONENT_Y), lumaOffset);
                const int chromaOffset =
                    int((ctuY + uy * 4) >> csy) * chromaStride + int((ctuX + ux * 4) >> csx);
                EXPECT_EQ(yuv.ctuOffset(COMPONENT_Cb, addr) + yuv.unitOffset(COMPONENT_Cb, uy * side + ux),
                          chromaOffset);
            }
        }
    }
}

TEST(PictureSizing, UnusableGeometriesAreRefused)
{
    struct Case {
        const char* what;
        TComSPS sps;
    };
    // ctu 8 is refused although 8 >> 1 is 4, while depth 3 on a 16 CTU would make 2-sample units.
    const Case cases[] = {
        {"ctu 128", makeSps(256, 256, 128, 4)},
        {"ctu 8", makeSps(64, 64, 8, 1)},
        {"depth 5", makeSps(256, 256, 64, 5)},
        {"unit below 4", makeSps(64, 64, 16, 3)},
        {"zero width", makeSps(0, 64, 64, 4)},
        {"chroma idc 4", makeSps(64, 64, 64, 4, 4)},
    };
    for (const Case& c : cases) {
        TestPicture tp;
        EXPECT_FALSE(tp.create(c.sps, makePps())) << c.what;
        // A refused create leaves no CTUs and no reconstruction behind.
        EXPECT_EQ(tp.pic->picSym().ctuCount(), 0u) << c.what;
        EXPECT_EQ(tp.pic->reconstruction(), nullptr) << c.what;
    }
}

TEST(PictureSizing, RecreatingWithTheSameSpsKeepsMemoryButNoData)
{
    TestPicture tp;
    const TComSPS sps = makeSps(128, 64, 32, 3);
    ASSERT_TRUE(tp.create(sps, makePps()));
    // The slice QP is set before the CTUs are initialised, so their start values come from it.
    tp.slice().sliceQp = 37;
    tp.initAll();
    TComDataCU& ctu = tp.ctu(5);
    // The array addresses are kept to show that the recreate below reuses the same memory.
    const uint8_t* depthArray = ctu.cuDepth();
    const TCoeff* coeff = ctu.coeff(COMPONENT_Cb);
    const MotionVector* mv = ctu.motion(1).mv();
    const Pel* plane = tp.pic->reconstruction()->origin(COMPONENT_Y);

    // Leave data of a first use everywhere.
    ctu.setPredMode(MODE_INTRA, 0, 0);
    // A captured syntax element is written too, so the recreate must clear the capture arrays as
    // well.
    ctu.setCuRegion(ctu.captures().se_cu_skip_flag, uint8_t(1), 0, 0);
    ctu.setPuMotion(1, MotionEntry{MotionVector(5, 6), 0}, MotionVector(1, 1), 0, 0, 0);
    tp.pic->allocateNewSlice();
    ASSERT_EQ(tp.pic->sliceCount(), 2u);

    ASSERT_TRUE(tp.create(sps, makePps()));
    EXPECT_EQ(ctu.cuDepth(), depthArray);
    EXPECT_EQ(ctu.coeff(COMPONENT_Cb), coeff);
    EXPECT_EQ(ctu.motion(1).mv(), mv);
    EXPECT_EQ(tp.pic->reconstruction()->origin(COMPONENT_Y), plane);
    EXPECT_EQ(&tp.ctu(5), &ctu);

    EXPECT_EQ(tp.pic->sliceCount(), 1u);
    EXPECT_EQ(tp.access.destroyed, 2);
    EXPECT_EQ(ctu.slice(), nullptr);
    EXPECT_EQ(ctu.predMode(0), MODE_NOT_SET);
    EXPECT_EQ(ctu.qp(0), 0);
    EXPECT_EQ(tp.ctu(4).qp(63), 0);  // initialised for slice QP 37, nothing parsed
    EXPECT_EQ(ctu.captures().se_cu_skip_flag[0], 0);
    // A cleared reference index reads -1, and a cleared display vector is the zero vector.
    EXPECT_EQ(ctu.motion(1).refIdx(0), -1);
    EXPECT_EQ(ctu.displayMotion(1).mv(0), MotionVector());

    // A different CTU size resizes everything.
    ASSERT_TRUE(tp.create(makeSps(128, 64, 64, 4), makePps()));
    EXPECT_EQ(tp.pic->picSym().ctuCount(), 2u);
    EXPECT_EQ(tp.ctu(1).partCount(), 256u);
    EXPECT_EQ(tp.ctu(1).coeffCountPerCtu(COMPONENT_Y), 64u * 64u);
}

TEST(PictureSizing, CoefficientsAreSharedAndPcmBuffersExistOnlyWhenUsable)
{
    struct Case {
        const char* what;
        bool pcm;
        bool bypass;
    };
    const Case cases[] = {{"neither", false, false}, {"pcm", true, false}, {"bypass", false, true}};
    // One picture is recreated for every case, so PCM buffers must appear and disappear with the
    // SPS and PPS flags.
    TestPicture tp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComSPS sps = makeSps(96, 64, 32, 3);
        sps.pcmEnabledFlag = c.pcm;
        TComPPS pps = makePps();
        pps.transquantBypassEnabledFlag = c.bypass;
        ASSERT_TRUE(tp.create(sps, pps));
        const bool usable = c.pcm || c.bypass;
        // 96 x 64 in 32x32 CTUs is 3 x 2 = 6 CTUs.
        for (uint32_t addr = 0; addr < 6; ++addr) {
            const TComDataCU& ctu = tp.ctu(addr);
            // One CTU is parsed and reconstructed at a time.
            EXPECT_EQ(ctu.coeff(COMPONENT_Y), tp.ctu(0).coeff(COMPONENT_Y));
            // In the shared block Y takes 32 * 32 entries, then Cb takes 16 * 16, a quarter of
            // that in this format, before Cr.
            EXPECT_EQ(ctu.coeff(COMPONENT_Cb), ctu.coeff(COMPONENT_Y) + 32 * 32);
            EXPECT_EQ(ctu.coeff(COMPONENT_Cr), ctu.coeff(COMPONENT_Cb) + 16 * 16);
            // PCM and bypassed samples stay until the picture is filtered.
            for (int comp = 0; comp < 3; ++comp)
                EXPECT_EQ(ctu.pcmSample(comp) != nullptr, usable) << addr;
            if (!usable)
                continue;
            if (addr > 0) {
                // Unlike the coefficients, each CTU has its own PCM buffer.
                EXPECT_NE(ctu.pcmSample(COMPONENT_Y), tp.ctu(addr - 1).pcmSample(COMPONENT_Y));
            }
            EXPECT_EQ(ctu.pcmSample(COMPONENT_Cr), ctu.pcmSample(COMPONENT_Cb) + 16 * 16);
        }
    }
}
