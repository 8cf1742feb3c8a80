// Sample adaptive offset over hand-built pictures of 2 x 2 CTUs: band offset with
// scaled offsets, edge offset at picture, slice and tile boundaries, merge resolution,
// restoration of PCM and bypass samples, and the finishing order.
#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <functional>
#include <string>

#include "FilterFixture.h"
#include "FilterReference.h"
#include "common/TComSampleAdaptiveOffset.h"
#include "dec/TDecGop.h"

namespace {
// Side of one CTU in luma samples; the default 32 x 32 geometry thus holds 2 x 2 CTUs in raster
// order.
constexpr int kCtu = 16;

// Returns a reference, so tests write exactly the parameters the filter reads.
SaoComponentParams& saoOf(FilterPicture& picture, uint32_t addr, int comp)
{
    return picture.pic().picSym().saoParams(addr)->components[comp];
}

// Marks parameters as newly signalled (mode 1) and sets offsets by index; indices not listed keep
// their earlier values.
void setNew(
    SaoComponentParams& p, int type, int auxiliary, std::initializer_list<std::pair<int, int>> offsets)
{
    p.mode = 1;
    p.type = type;
    p.auxiliary = auxiliary;
    for (const auto& o : offsets)
        p.offsets[o.first] = o.second;
}

// Mode 2 takes the parameters from a neighbour; the merge test uses type 0 for left and 1 for
// above.
void setMerge(SaoComponentParams& p, int direction)
{
    p.mode = 2;
    p.type = direction;
}

// Raster CTU address of a luma sample: (20, 5) gives 1 and (3, 17) gives 2.
uint32_t ctuOf(int x, int y) { return uint32_t(y / kCtu) * 2 + uint32_t(x / kCtu); }

// Parameters are resolved before they are applied, the order every SAO test here uses.
void runSao(FilterPicture& picture, TComSampleAdaptiveOffset& sao)
{
    sao.reconstructParams(picture.pic());
    sao.applySao(picture.pic());
}
} // namespace

// For bit depths 8, 10 and 12 with offset scale shifts 0, 1 and 2, only CTU 0 luma gets a band
// offset; every luma sample is checked against the band of its input value, and Cb must stay
// unchanged.
TEST(Sao, BandOffsetWrapsBandsScalesAndClips)
{
    struct Case {
        int bitDepth;
        int log2Scale;
    };
    for (const Case c : { Case { 8, 0 }, Case { 10, 1 }, Case { 12, 2 } }) {
        const std::string label = "depth " + std::to_string(c.bitDepth);
        FilterGeometry geometry;
        geometry.bitDepth = c.bitDepth;
        TComPPS pps;
        pps.rangeExtension.log2SaoOffsetScale[0] = c.log2Scale;
        FilterPicture picture(geometry, pps, true);
        picture.startAllIntra(8, 30);
        const int maxValue = (1 << c.bitDepth) - 1;
        // A pattern spread over many bands; masking with maxValue keeps it in range.
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                picture.at(COMPONENT_Y, x, y) = Pel(((x * 37 + y * 11) * 13) & maxValue);
        // Extreme corner samples make the top band's offset of 7 and the bottom band's offset of
        // -3 clip.
        picture.at(COMPONENT_Y, 0, 0) = Pel(maxValue);
        picture.at(COMPONENT_Y, 1, 0) = 0;
        const RefPlane input = picture.copyPlane(COMPONENT_Y);
        const RefPlane inputCb = picture.copyPlane(COMPONENT_Cb);

        // Band position 30: the four offsets land on bands 30, 31, 0 and 1.
        setNew(saoOf(picture, 0, COMPONENT_Y), 4, 30, { { 30, 3 }, { 31, 7 }, { 0, -3 }, { 1, 4 } });
        TComSampleAdaptiveOffset sao;
        runSao(picture, sao);
        EXPECT_TRUE(sao.componentUsed(COMPONENT_Y));
        EXPECT_FALSE(sao.componentUsed(COMPONENT_Cb));

        // The same offsets reordered by band: band position 30 wraps past band 31, so indices 30,
        // 31, 0 and 1 cover bands 30, 31, 0 and 1.
        const int bandOffset[4] = { -3, 4, 3, 7 }; // bands 0, 1, 30, 31
        int changed = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const int v = input.at(x, y);
                int expected = v;
                if (x < kCtu && y < kCtu) {
                    // The band is the top five bits: at 10 bits, 1000 lies in band 31 and gets 7
                    // << 1 = 14, giving 1014.
                    const int band = v >> (c.bitDepth - 5);
                    const int k = band == 0 ? 0 : band == 1 ? 1 : band == 30 ? 2 : band == 31 ? 3 : -1;
                    if (k >= 0)
                        expected = std::min(maxValue, std::max(0, v + bandOffset[k] * (1 << c.log2Scale)));
                }
                changed += expected != v;
                ASSERT_EQ(picture.at(COMPONENT_Y, x, y), expected) << label << " at " << x << "," << y;
            }
        // Guards against a pattern that happens to miss all four bands.
        EXPECT_GT(changed, 4) << label;
        EXPECT_EQ(picture.at(COMPONENT_Y, 0, 0), maxValue) << label; // clipped at the top
        EXPECT_EQ(picture.at(COMPONENT_Y, 1, 0), 0) << label; // clipped at the bottom
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(picture.at(COMPONENT_Cb, x, y), inputCb.at(x, y)) << label;
    }
}

// For six slice and tile layouts, every luma sample is compared with a model built from the
// pre-SAO samples. The model leaves a sample unchanged when a neighbour falls outside the picture
// or in a CTU that is not available.
TEST(Sao, EdgeOffsetReadsAcrossBoundariesOnlyWhereAllowed)
{
    // CTUs 0 and 3 use the 135 degree class, CTU 1 the horizontal, CTU 2 the vertical;
    // each reads deblocked samples of its neighbours, earlier or later in decoding
    // order, where they are available.
    struct Case {
        const char* name;
        bool tiles;
        bool acrossTiles;
        uint32_t slice[4]; // slice of each CTU (raster = decoding order without tiles)
        bool flag[2]; // slice_loop_filter_across_slices_enabled_flag per slice
    };
    const Case cases[] = {
        { "one slice", false, true, { 0, 0, 0, 0 }, { false, false } },
        { "tiles, no crossing", true, false, { 0, 0, 0, 0 }, { true, true } },
        { "tiles, crossing", true, true, { 0, 0, 0, 0 }, { true, true } },
        { "later slice forbids", false, true, { 0, 1, 1, 1 }, { true, false } },
        { "only earlier slice forbids", false, true, { 0, 1, 1, 1 }, { false, true } },
        { "second row is a slice that forbids", false, true, { 0, 0, 1, 1 }, { true, false } },
    };
    // Neighbour offsets per class: 0 horizontal, 1 vertical, 2 up-left and down-right, 3 up-right
    // and down-left.
    const int classDx[4][2] = { { -1, 1 }, { 0, 0 }, { -1, 1 }, { 1, -1 } };
    const int classDy[4][2] = { { 0, 0 }, { -1, 1 }, { -1, 1 }, { -1, 1 } };
    // Class per CTU address; class 3 is never used here.
    const int edgeClassOf[4] = { 2, 0, 1, 2 };
    // Matches the offsets set below; category 0 gets none.
    const int offsetOfCategory[5] = { 0, 5, 2, -2, -5 };

    for (const Case& c : cases) {
        TComPPS pps;
        if (c.tiles) {
            pps.tilesEnabledFlag = true;
            pps.uniformSpacingFlag = true;
            pps.numTileColumnsMinus1 = 1;
            pps.loopFilterAcrossTilesEnabledFlag = c.acrossTiles;
        }
        FilterPicture picture(FilterGeometry(), pps, true);
        for (uint32_t s = 0; s < 2; s++) {
            // A slice starts at its first CTU; slice 0 is requested before slice 1, which slice()
            // needs.
            const uint32_t start = uint32_t(std::find(c.slice, c.slice + 4, s) - c.slice);
            picture.slice(s, start).loopFilterAcrossSlicesEnabledFlag = c.flag[s];
        }
        for (uint32_t a = 0; a < 4; a++)
            picture.startCtu(a, c.slice[a]);
        // Intra coding units every 8 samples; SAO runs without deblocking, so the input copy is
        // what SAO reads.
        for (int y = 0; y < 32; y += 8)
            for (int x = 0; x < 32; x += 8)
                picture.setCu(x, y, 8, MODE_INTRA, 30);
        picture.fillContent(11);
        const RefPlane input = picture.copyPlane(COMPONENT_Y);
        for (uint32_t a = 0; a < 4; a++)
            setNew(saoOf(picture, a, COMPONENT_Y), edgeClassOf[a], 0,
                { { 0, 5 }, { 1, 2 }, { 3, -2 }, { 4, -5 } });

        // Tiles are the two CTU columns, so addresses of different parity lie in different tiles.
        // Across slices, the flag of the slice with the larger CTU address decides; in the case
        // "only earlier slice forbids" the crossing 0 to 1 reads flag[1], true, and is allowed.
        auto available = [&](uint32_t current, uint32_t other) {
            const bool otherTile = c.tiles && (current % 2) != (other % 2);
            if (otherTile && !c.acrossTiles)
                return false;
            if (c.slice[current] != c.slice[other])
                return c.flag[c.slice[std::max(current, other)]];
            return true;
        };
        TComSampleAdaptiveOffset sao;
        runSao(picture, sao);
        int boundaryChanges = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const uint32_t ctu = ctuOf(x, y);
                const int v = input.at(x, y);
                int expected = v;
                const int edgeClass = edgeClassOf[ctu];
                if (edgeClass >= 0) {
                    const int ax = x + classDx[edgeClass][0], ay = y + classDy[edgeClass][0];
                    const int bx = x + classDx[edgeClass][1], by = y + classDy[edgeClass][1];
                    const bool inside = ax >= 0 && ay >= 0 && bx >= 0 && by >= 0 && ax < 32 && ay < 32
                        && bx < 32 && by < 32;
                    // A sample keeps its value if either neighbour is outside the picture or
                    // unavailable; otherwise the result is clipped to 8 bits.
                    if (inside && available(ctu, ctuOf(ax, ay)) && available(ctu, ctuOf(bx, by)))
                        expected = std::min(255,
                            std::max(0,
                                v
                                    + offsetOfCategory[refEdgeCategory(
                                        v, input.at(ax, ay), input.at(bx, by))]));
                }
                // Counts changes on row or column 16, the first samples past a CTU boundary.
                if (expected != v && (x == 16 || y == 16))
                    boundaryChanges++;
                ASSERT_EQ(picture.at(COMPONENT_Y, x, y), expected) << c.name << " at " << x << "," << y;
            }
        // Only when CTUs 0 and 1 share a slice and no tile boundary blocks them must some boundary
        // sample change, showing that crossing is exercised.
        if (c.slice[1] == c.slice[0] && !(c.tiles && !c.acrossTiles)) {
            EXPECT_GT(boundaryChanges, 0) << c.name;
        }
    }
}

// Three layouts check which CTUs hold parameters after merge resolution, and that merged values
// equal CTU 0's scaled offsets.
TEST(Sao, MergedParametersComeFromTheLeftOrAboveCtu)
{
    struct Case {
        const char* name;
        bool tiles;
        uint32_t slice[4];
        bool resolvedOn[4]; // luma mode of each CTU after resolution
    };
    const Case cases[] = {
        { "one slice", false, { 0, 0, 0, 0 }, { true, true, true, true } },
        // CTU 2 cannot merge up from CTU 0, so CTU 3 inherits nothing either.
        { "CTUs 1 to 3 in another slice", false, { 0, 1, 1, 1 }, { true, false, false, false } },
        // Tile columns: CTUs 1 and 3 cannot merge left.
        { "left CTUs in another tile", true, { 0, 0, 0, 0 }, { true, false, true, false } },
    };
    for (const Case& c : cases) {
        TComPPS pps;
        // Scale shift 2 for luma only: luma offsets come out four times larger and Cb offsets
        // unscaled.
        pps.rangeExtension.log2SaoOffsetScale[0] = 2;
        if (c.tiles) {
            pps.tilesEnabledFlag = true;
            pps.uniformSpacingFlag = true;
            pps.numTileColumnsMinus1 = 1;
        }
        FilterGeometry geometry;
        geometry.bitDepth = 10;
        FilterPicture picture(geometry, pps, true);
        // Slice 0 starts at CTU 0; slice 1 is added only for the layout that uses it.
        picture.slice(0, 0);
        if (c.slice[1] == 1)
            picture.slice(1, 1);
        for (uint32_t a = 0; a < 4; a++)
            picture.startCtu(a, c.slice[a]);
        // CTU 0 new; 1 merges left, 2 merges up from 0, 3 merges left from 2.
        setNew(saoOf(picture, 0, COMPONENT_Y), 1, 0, { { 0, 1 }, { 1, 2 }, { 3, -3 }, { 4, -4 } });
        setNew(saoOf(picture, 0, COMPONENT_Cb), 4, 5, { { 5, 1 }, { 6, -1 }, { 7, 2 }, { 8, -2 } });
        for (int comp = 0; comp < 3; comp++) {
            setMerge(saoOf(picture, 1, comp), 0);
            setMerge(saoOf(picture, 2, comp), 1);
            setMerge(saoOf(picture, 3, comp), 0);
        }
        TComSampleAdaptiveOffset sao;
        sao.reconstructParams(picture.pic());
        for (uint32_t a = 0; a < 4; a++) {
            const SaoResolvedParams& luma = *sao.resolved(a, COMPONENT_Y);
            const SaoResolvedParams& cb = *sao.resolved(a, COMPONENT_Cb);
            EXPECT_EQ(luma.mode != 0, c.resolvedOn[a]) << c.name << " CTU " << a;
            EXPECT_EQ(cb.mode != 0, c.resolvedOn[a]) << c.name << " CTU " << a;
            EXPECT_EQ(sao.resolved(a, COMPONENT_Cr)->mode, 0) << c.name;
            if (!c.resolvedOn[a])
                continue;
            EXPECT_EQ(luma.type, 1) << c.name;
            // Index 2 was never set and stays 0; the others are 1, 2, -3 and -4 times 4.
            EXPECT_EQ(
                std::vector<int>(luma.offsets, luma.offsets + 5), (std::vector<int> { 4, 8, 0, -12, -16 }))
                << c.name << " CTU " << a;
            EXPECT_EQ(cb.type, 4) << c.name;
            // Band position 5 places the four offsets at indices 5 to 8, so indices 4 and 9 stay
            // 0.
            EXPECT_EQ(
                std::vector<int>(cb.offsets + 4, cb.offsets + 10), (std::vector<int> { 0, 1, -1, 2, -2, 0 }))
                << c.name << " CTU " << a;
        }
        // Cr never gets new parameters, so merging yields mode 0 and only Cr is reported unused.
        EXPECT_TRUE(sao.componentUsed(COMPONENT_Cb));
        EXPECT_FALSE(sao.componentUsed(COMPONENT_Cr));
    }
}

namespace {
// Writes distinct values into the PCM sample buffers of the 8 x 8 coding unit at
// luma (16, 16) (CTU 3, its first unit), laid out per coding unit from the unit's
// coefficient offset.
void fillPcmSamples(FilterPicture& picture, int base)
{
    TComDataCU& ctu = picture.ctu(3);
    for (int comp = 0; comp < 3; comp++) {
        // Chroma is treated as 4:2:0, so each chroma buffer holds 4 x 4 values; the pattern
        // repeats every 23.
        const int sx = comp ? 1 : 0, sy = comp ? 1 : 0;
        Pel* samples = ctu.pcmSample(comp);
        for (int i = 0; i < (8 >> sx) * (8 >> sy); i++)
            samples[i] = Pel(base + i % 23);
    }
}

int pcmValue(int base, int comp, int x, int y)
{
    // Reads the pattern back by position with row stride 8 for luma and 4 for chroma: comp 1 at
    // (1, 2) is base + 9.
    const int w = comp ? 4 : 8;
    return base + (y * w + x) % 23;
}
} // namespace

// Runs only restoreUnfilteredSamples on a flat picture of 77 and checks that the coding unit at
// (16, 16) takes its stored samples exactly when the case says so.
TEST(Sao, RestoresPcmAndBypassCodingUnits)
{
    struct Case {
        const char* name;
        bool pcmFilterDisabled;
        bool bypass;
        bool restored;
        // Left shift applied to restored samples; 3 lifts 5-bit PCM values to 8 bits, and bypass
        // uses 0.
        int shift;
    };
    const Case cases[] = {
        { "PCM, loop filter disabled", true, false, true, 3 },
        { "PCM, loop filter enabled", false, false, false, 0 },
        { "transquant bypass", false, true, true, 0 },
    };
    for (const Case& c : cases) {
        TComPPS pps;
        pps.transquantBypassEnabledFlag = c.bypass;
        FilterGeometry geometry;
        // PCM sample buffers are only needed in the PCM cases.
        geometry.pcmEnabled = !c.bypass;
        FilterPicture picture(geometry, pps, true);
        TComSPS& sps = const_cast<TComSPS&>(picture.pic().sps());
        sps.pcmFilterDisableFlag = c.pcmFilterDisabled;
        sps.pcmBitDepths[0] = sps.pcmBitDepths[1] = 5;
        picture.startAllIntra(8, 30);
        if (c.bypass)
            picture.setBypass(16, 16, 8);
        else
            picture.setPcm(16, 16, 8);
        picture.fillFlat(77);
        fillPcmSamples(picture, 10);

        TComSampleAdaptiveOffset sao;
        sao.restoreUnfilteredSamples(picture.pic());
        for (int comp = 0; comp < 3; comp++) {
            const int size = comp ? 16 : 32;
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++) {
                    const int s = comp ? 1 : 0;
                    const bool inCu = x >= (16 >> s) && x < (24 >> s) && y >= (16 >> s) && y < (24 >> s);
                    // Restored PCM is scaled: luma (0, 0) of the coding unit stores 10 and is
                    // expected as 10 << 3 = 80.
                    const int expected = inCu && c.restored
                        ? pcmValue(10, comp, x - (16 >> s), y - (16 >> s)) << c.shift
                        : 77;
                    ASSERT_EQ(picture.at(comp, x, y), expected)
                        << c.name << " comp " << comp << " " << x << "," << y;
                }
        }
    }
}

// completePicture must deblock samples outside the PCM coding unit in both runs, and bring back
// the stored PCM samples only when SAO is enabled; without SAO the coding unit keeps its input
// values.
TEST(Sao, FinishingDeblocksThenRestoresOnlyWithSaoEnabled)
{
    for (const bool useSao : { false, true }) {
        FilterGeometry geometry;
        geometry.pcmEnabled = true;
        FilterPicture picture(geometry, TComPPS(), useSao);
        TComSPS& sps = const_cast<TComSPS&>(picture.pic().sps());
        sps.pcmFilterDisableFlag = true;
        sps.pcmBitDepths[0] = sps.pcmBitDepths[1] = 5;
        // A high QP raises the filter thresholds so deblocking changes samples at the 8-sample
        // edges.
        picture.startAllIntra(8, 37);
        picture.setPcm(16, 16, 8);
        picture.fillContent(5);
        fillPcmSamples(picture, 10);
        const RefPlane input = picture.copyPlane(COMPONENT_Y);

        TDecGop gop;
        gop.completePicture(picture.pic());
        // The branches are exclusive; the test requires all 64 coding unit samples to land in
        // exactly one of the last two counters.
        int changedOutside = 0, pcmRestored = 0, keptInside = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const bool inCu = x >= 16 && x < 24 && y >= 16 && y < 24;
                const int v = picture.at(COMPONENT_Y, x, y);
                if (!inCu)
                    changedOutside += v != input.at(x, y);
                else if (v == pcmValue(10, 0, x - 16, y - 16) << 3)
                    pcmRestored++;
                else if (v == input.at(x, y))
                    keptInside++;
            }
        EXPECT_GT(changedOutside, 0) << "deblocking ran, SAO " << useSao;
        EXPECT_EQ(pcmRestored, useSao ? 64 : 0) << "SAO " << useSao;
        EXPECT_EQ(keptInside, useSao ? 0 : 64) << "SAO " << useSao;
        EXPECT_TRUE(picture.pic().isReconstructed());
    }
}

TEST(Sao, ValuesTheParserNeverWritesLeaveTheCtuUnfiltered)
{
    // CTU 0 carries a band offset that changes every sample it covers; CTU 1
    // carries a value no parse produces and must come out as it went in.
    struct Case {
        const char* name;
        int mode;
        int type;
    };
    const Case cases[] = {
        { "mode", 3, 1 },
        { "merge direction", 2, 2 },
        { "type", 1, 7 },
    };
    for (const Case& c : cases) {
        FilterPicture picture(FilterGeometry(), TComPPS(), true);
        picture.startAllIntra(8, 30);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                picture.at(COMPONENT_Y, x, y) = Pel(64 + ((x * 7 + y * 3) & 63));
        setNew(saoOf(picture, 0, COMPONENT_Y), 4, 8, { { 8, 5 }, { 9, 5 }, { 10, 5 }, { 11, 5 } });
        SaoComponentParams& p = saoOf(picture, 1, COMPONENT_Y);
        p.mode = c.mode;
        p.type = c.type;
        p.auxiliary = 8;
        // Every offset is non-zero, so any use of these parameters would show.
        for (int i = 0; i < 32; i++)
            p.offsets[i] = 5;
        std::vector<Pel> before;
        for (int y = 0; y < 16; y++)
            for (int x = 16; x < 32; x++)
                before.push_back(picture.at(COMPONENT_Y, x, y));
        TComSampleAdaptiveOffset sao;
        runSao(picture, sao);
        size_t i = 0, changed = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 16; x < 32; x++)
                changed += picture.at(COMPONENT_Y, x, y) != before[i++];
        EXPECT_EQ(changed, 0u) << c.name;
        // Confirms SAO ran at all, so an unchanged CTU 1 is not explained by SAO being skipped.
        EXPECT_NE(picture.at(COMPONENT_Y, 0, 0), Pel(64)) << "CTU 0 filtered, " << c.name;
    }
}
