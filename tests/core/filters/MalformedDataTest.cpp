// Coding data no parse would leave behind (arbitrary depths, modes, QPs, reference
// indices, SAO offsets and band positions) is filtered without reading or writing
// outside the buffers, and every sample stays within the bit depth.
#include <gtest/gtest.h>

#include <random>

#include "FilterFixture.h"
#include "common/TComLoopFilter.h"
#include "common/TComSampleAdaptiveOffset.h"

// Four seeds vary the bit depth (8 for odd, 10 for even seeds) and the chroma format (seed % 4, so
// seed 4 gives format 0). Each run overwrites every coding unit entry with random bytes, then
// deblocks, applies SAO and restores samples, and checks every valid sample against 0..2^bitDepth
// - 1.
TEST(FiltersOnMalformedData, StayInsideBuffersAndSampleRange)
{
    for (uint32_t seed = 1; seed <= 4; seed++) {
        FilterGeometry geometry;
        geometry.width = 40; // a partial CTU column
        geometry.bitDepth = seed % 2 ? 8 : 10;
        geometry.chromaFormatIdc = int(seed % 4);
        TComPPS pps;
        pps.transquantBypassEnabledFlag = true;
        // Large chroma offsets of opposite sign give the two chroma planes far apart QPs.
        pps.chromaQpOffset[0] = 12;
        pps.chromaQpOffset[1] = -12;
        FilterPicture picture(geometry, pps, true);
        // The SPS is only reachable through a const accessor, so it is changed in place after
        // construction to enable PCM with 5-bit samples and PCM filter disabling.
        TComSPS& sps = const_cast<TComSPS&>(picture.pic().sps());
        sps.pcmEnabledFlag = true;
        sps.pcmFilterDisableFlag = true;
        sps.pcmBitDepths[0] = sps.pcmBitDepths[1] = 5;
        picture.slice(0).numRefIdx[0] = 1;
        // Offsets of 6 move the beta and tc table indices up by 12.
        picture.slice(0).deblocking.betaOffsetDiv2 = 6;
        picture.slice(0).deblocking.tcOffsetDiv2 = 6;
        // A valid intra layout is built first so every CTU array exists before its entries are
        // overwritten below.
        picture.startAllIntra(8, 30);
        picture.fillContent(seed);

        std::mt19937 random(seed);
        // All fields come from one generator seeded by the loop seed, so a failure reproduces from
        // the seed in the message.
        auto byte = [&random]() { return int(random() % 256); };
        const TComPicSym& sym = picture.pic().picSym();
        for (uint32_t a = 0; a < sym.ctuCount(); a++) {
            TComDataCU& ctu = picture.ctu(a);
            for (uint32_t u = 0; u < ctu.unitsPerCtu(); u++) {
                ctu.partSize()[u] = int8_t(byte());
                // Only predMode is kept to 0..2; the other fields take any byte, so QPs, depths
                // and reference indices may be negative or oversized.
                ctu.predMode()[u] = int8_t(byte() % 3);
                ctu.cuDepth()[u] = uint8_t(byte());
                ctu.tuDepth()[u] = uint8_t(byte());
                ctu.qp()[u] = int8_t(byte());
                ctu.cbf(COMPONENT_Y)[u] = uint8_t(byte());
                ctu.pcmFlag()[u] = byte() % 2;
                ctu.transquantBypass()[u] = byte() % 2;
                for (int list = 0; list < 2; list++) {
                    ctu.motion(list).refIdx()[u] = int8_t(byte());
                    ctu.motion(list).mv()[u] = MotionVector(byte() * 131, -byte() * 97);
                }
            }
            for (int comp = 0; comp < picture.planes().validComponents(); comp++)
                for (uint32_t i = 0; i < ctu.coeffCountPerCtu(comp); i++)
                    ctu.pcmSample(comp)[i] = Pel(byte() % 32);
            for (int comp = 0; comp < 3; comp++) {
                // Merge mode (2) gets type 0 or 1, the other modes 0..4, with an arbitrary
                // auxiliary value and offsets in -128..127.
                SaoComponentParams& p = picture.pic().picSym().saoParams(a)->components[comp];
                p.mode = byte() % 3;
                p.type = p.mode == 2 ? byte() % 2 : byte() % 5;
                p.auxiliary = int(random());
                for (int& offset : p.offsets)
                    offset = byte() - 128;
            }
        }

        // Deblocking runs first, then SAO parameter resolution and application, then restoration
        // of PCM and bypass samples.
        TComLoopFilter filter;
        filter.deblockPicture(picture.pic());
        TComSampleAdaptiveOffset sao;
        sao.reconstructParams(picture.pic());
        sao.applySao(picture.pic());
        sao.restoreUnfilteredSamples(picture.pic());

        TComPicYuv& planes = picture.planes();
        const int maxValue = (1 << geometry.bitDepth) - 1;
        for (int comp = 0; comp < planes.validComponents(); comp++)
            for (int y = 0; y < planes.height(comp); y++)
                for (int x = 0; x < planes.width(comp); x++) {
                    const int v = picture.at(comp, x, y);
                    ASSERT_TRUE(v >= 0 && v <= maxValue) << "seed " << seed << " comp " << comp << " " << v;
                }
    }
}
