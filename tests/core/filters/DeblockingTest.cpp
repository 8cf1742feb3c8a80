// Deblocking of hand-built pictures: the filtered planes against a per-sample model
// of the filter equations, the edge grid and boundary strengths, and the slice,
// tile, disabled-slice and protected-sample exclusions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterFixture.h"
#include "FilterReference.h"
#include "common/TComLoopFilter.h"

namespace {
// QP of the coding unit containing luma (x, y), taken from its column and row in units of cuSize
// and always 30 to 41. With cuSize 8 at (16, 8) it gives 30 + (2*5 + 1*3) % 12 = 31, so
// neighbouring units differ and edges see mixed QPs.
int cuQp(int x, int y, int cuSize) { return 30 + ((x / cuSize) * 5 + (y / cuSize) * 3) % 12; }

// Chroma subsampling factors from chroma_format_idc: 4:2:0 (1) halves both directions, 4:2:2 (2)
// halves only the width, and 4:4:4 and 4:0:0 keep full size.
int subWidth(int format) { return format == 1 || format == 2 ? 2 : 1; }
int subHeight(int format) { return format == 1 ? 2 : 1; }

// Compares every plane of the picture with the expected planes; returns the number of
// samples the expected planes changed from the input.
int expectPlanes(FilterPicture& picture, RefPlane expected[3], RefPlane input[3], const std::string& label)
{
    // changed compares expected against input, not against the filtered picture, so it measures
    // what the model did even when the filter disagrees.
    int changed = 0;
    for (int comp = 0; comp < 3; comp++) {
        // An empty expected plane marks a component the picture lacks, as copyPlane gives for
        // chroma in 4:0:0, and that component is skipped.
        if (expected[comp].samples.empty())
            continue;
        const RefPlane actual = picture.copyPlane(comp);
        int mismatches = 0;
        for (int y = 0; y < actual.height; y++)
            for (int x = 0; x < actual.width; x++) {
                // Every mismatch is counted, but the post-increment limits reports to the first
                // three per component.
                if (actual.at(x, y) != expected[comp].at(x, y) && mismatches++ < 3)
                    ADD_FAILURE() << label << " comp " << comp << " (" << x << "," << y << "): got "
                                  << actual.at(x, y) << " expected " << expected[comp].at(x, y);
                changed += expected[comp].at(x, y) != input[comp].at(x, y);
            }
        EXPECT_EQ(mismatches, 0) << label << " comp " << comp;
    }
    return changed;
}

// Parameters of one grid run. The offsets go both to the picture (PPS chroma offsets, slice beta
// and tc offsets) and to the reference model through grid(), so both sides use the same values.
struct IntraGridCase {
    int chromaFormat;
    int bitDepth;
    int cuSize;
    int betaOffsetDiv2;
    int tcOffsetDiv2;
    int cbQpOffset;
    int crQpOffset;
};

// A 32 x 32 picture of 16 x 16 CTUs covered by intra coding units of one size, QPs
// varying per coding unit.
struct IntraGridPicture {
    IntraGridCase c;
    TComPPS pps;
    std::unique_ptr<FilterPicture> picture;
    RefPlane input[3];

    IntraGridPicture(const IntraGridCase& gridCase, const TComPPS& basePps = TComPPS())
        : c(gridCase)
        , pps(basePps)
    {
        // The case's chroma offsets override whatever the given PPS holds, before the picture is
        // created from it.
        pps.chromaQpOffset[0] = c.cbQpOffset;
        pps.chromaQpOffset[1] = c.crQpOffset;
        // Only chroma format and bit depth are set; the other geometry fields keep their defaults.
        FilterGeometry g;
        g.chromaFormatIdc = c.chromaFormat;
        g.bitDepth = c.bitDepth;
        picture.reset(new FilterPicture(g, pps));
    }
    // Slices must be set up before this.
    void build(const std::function<uint32_t(uint32_t)>& sliceOfCtu = [](uint32_t) { return 0u; })
    {
        // The 2 x 2 CTUs are started in address order, each in the slice the callback names; by
        // default every CTU is in slice 0.
        for (uint32_t a = 0; a < 4; a++)
            picture->startCtu(a, sliceOfCtu(a));
        for (int y = 0; y < 32; y += c.cuSize)
            for (int x = 0; x < 32; x += c.cuSize)
                picture->setCu(x, y, c.cuSize, MODE_INTRA, cuQp(x, y, c.cuSize));
        // Content is drawn after the coding units are set. The seed depends on format and depth,
        // e.g. 4:2:0 at 8 bits gives 1*7 + 8 = 15, so each case gets different but repeatable
        // samples.
        picture->fillContent(uint32_t(c.chromaFormat * 7 + c.bitDepth));
        // input keeps the unfiltered planes; tests copy it into the expected planes and measure
        // changes against it.
        for (int comp = 0; comp < 3; comp++)
            input[comp] = picture->copyPlane(comp);
    }
    RefIntraGrid grid() const
    {
        RefIntraGrid g;
        g.cuSize = c.cuSize;
        // Luma and chroma share the case's bit depth.
        g.bitDepthLuma = g.bitDepthChroma = c.bitDepth;
        g.betaOffsetDiv2 = c.betaOffsetDiv2;
        g.tcOffsetDiv2 = c.tcOffsetDiv2;
        g.cbQpOffset = c.cbQpOffset;
        g.crQpOffset = c.crQpOffset;
        g.chromaArrayType = c.chromaFormat;
        g.subW = subWidth(c.chromaFormat);
        g.subH = subHeight(c.chromaFormat);
        return g;
    }
    RefGridRules rules() const
    {
        RefGridRules r;
        const int cuSize = c.cuSize;
        // The lambda captures cuSize by value, so the rules do not refer back to this object and
        // follow the same QP pattern as build().
        r.qpAt = [cuSize](int x, int y) { return cuQp(x, y, cuSize); };
        return r;
    }
    void setSliceOffsets(TComSlice& s) const
    {
        // Beta and tc offsets reach the filter through the slice, matching the ones grid() hands
        // the model.
        s.deblocking.betaOffsetDiv2 = c.betaOffsetDiv2;
        s.deblocking.tcOffsetDiv2 = c.tcOffsetDiv2;
        // Slice chroma offsets play no part in deblocking.
        s.sliceChromaQpDelta[0] = 7;
        s.sliceChromaQpDelta[1] = -7;
    }
};
} // namespace

TEST(Deblocking, IntraEdgesFollowTheFilterEquationsForEveryFormat)
{
    // Fields in order: chroma format, bit depth, coding unit size, beta and tc offsets div 2, Cb
    // and Cr QP offsets.
    const IntraGridCase cases[] = {
        { 1, 8, 8, 0, 0, 3, -2 }, // 4:2:0: chroma edges every 16 luma samples
        { 2, 10, 8, 1, -1, -4, 5 }, // 4:2:2: every 16 luma columns, every 8 luma rows
        { 3, 8, 16, 2, 1, 0, 0 }, // 4:4:4: every luma edge
        { 0, 12, 8, 0, 1, 0, 0 }, // 4:0:0: luma only
    };
    for (const IntraGridCase& c : cases) {
        const std::string label
            = "format " + std::to_string(c.chromaFormat) + " depth " + std::to_string(c.bitDepth);
        IntraGridPicture g(c);
        // Slice 0 is created and given its offsets before build() starts the CTUs in it.
        g.setSliceOffsets(g.picture->slice(0));
        g.build();
        // The model filters copies of the input in place and returns counts of its strong and
        // normal luma decisions.
        RefPlane expected[3] = { g.input[0], g.input[1], g.input[2] };
        const RefLumaDecisions decisions = refDeblockIntraGrid(expected, g.grid(), g.rules());

        TComLoopFilter filter;
        filter.deblockPicture(g.picture->pic());
        const int changed = expectPlanes(*g.picture, expected, g.input, label);
        // The content must exercise both luma filters and change chroma where it exists.
        EXPECT_GT(decisions.strong, 0) << label;
        EXPECT_GT(decisions.normal, 0) << label;
        EXPECT_GT(changed, 0) << label;
        // changed covers all planes, so the Cb plane is checked on its own to ensure chroma was
        // altered; 4:0:0 has no chroma to check.
        if (c.chromaFormat != 0) {
            int chromaChanged = 0;
            for (size_t i = 0; i < expected[1].samples.size(); i++)
                chromaChanged += expected[1].samples[i] != g.input[1].samples[i];
            EXPECT_GT(chromaChanged, 0) << label;
        }
    }
}

TEST(Deblocking, SliceTileAndDisabledSliceExclusions)
{
    // 2 x 2 CTUs of 16 x 16; edges are excluded by the luma position of their first Q sample.
    struct Case {
        const char* name;
        bool tiles;
        bool acrossTiles;
        bool secondSlice; // CTUs 1..3 form a second slice (or segment)
        bool dependent; // ... a dependent segment of the first slice
        bool flag0, flag1; // slice_loop_filter_across_slices_enabled_flag
        bool disabled0, disabled1; // slice_deblocking_filter_disabled_flag
        std::function<bool(bool, int, int)> allowed;
    };
    auto inCtu0 = [](int x, int y) { return x < 16 && y < 16; };
    // In the first case only the left edge of CTU 1 and the top edge of CTU 2 are dropped: their Q
    // side is in slice 1, whose flag is false, while the edges between CTUs 1, 2 and 3 lie inside
    // slice 1. The second case shows that the flag of the slice on the P side does not matter.
    const Case cases[] = {
        { "lower slice forbids crossing", false, true, true, false, true, false, false, false,
            [](bool v, int x, int y) { return !(v ? x == 16 && y < 16 : y == 16 && x < 16); } },
        { "only the upper slice forbids crossing", false, true, true, false, false, true, false, false,
            [](bool, int, int) { return true; } },
        { "dependent segment is the same slice", false, true, true, true, false, false, false, false,
            [](bool, int, int) { return true; } },
        { "tiles without crossing", true, false, false, false, true, true, false, false,
            [](bool v, int x, int) { return !(v && x == 16); } },
        { "tiles with crossing", true, true, false, false, true, true, false, false,
            [](bool, int, int) { return true; } },
        { "second slice disabled", false, true, true, false, true, true, false, true,
            [inCtu0](bool, int x, int y) { return inCtu0(x, y); } },
        { "first slice disabled, later left edge still filtered", false, true, true, false, true, true, true,
            false, [inCtu0](bool, int x, int y) { return !inCtu0(x, y); } },
    };
    // With the second slice disabled, only edges whose Q side is in CTU 0 remain. With the first
    // disabled, the left edge of CTU 1 is still filtered although its P side is in the disabled
    // slice, since exclusion follows the Q sample.
    for (const Case& c : cases) {
        TComPPS pps;
        // One extra tile column with uniform spacing over two CTU columns puts the tile boundary
        // at x = 16, so without crossing every vertical edge there is dropped, whatever y.
        if (c.tiles) {
            pps.tilesEnabledFlag = true;
            pps.uniformSpacingFlag = true;
            pps.numTileColumnsMinus1 = 1;
            pps.loopFilterAcrossTilesEnabledFlag = c.acrossTiles;
        }
        // 4:2:0, 8 bits, 8 x 8 coding units and zero offsets; the PPS carries the tile settings.
        IntraGridPicture g({ 1, 8, 8, 0, 0, 0, 0 }, pps);
        TComSlice& s0 = g.picture->slice(0, 0);
        s0.loopFilterAcrossSlicesEnabledFlag = c.flag0;
        s0.deblocking.disabled = c.disabled0;
        if (c.secondSlice) {
            // A dependent segment gets slice start 0, the first slice's start, so its false flags
            // still leave every edge filtered; an independent one gets start 1.
            TComSlice& s1 = g.picture->slice(1, c.dependent ? 0 : 1);
            s1.loopFilterAcrossSlicesEnabledFlag = c.flag1;
            s1.deblocking.disabled = c.disabled1;
        }
        // CTUs 1 to 3 go to slice index 1 only when the case has a second slice.
        g.build([&c](uint32_t a) { return c.secondSlice && a > 0 ? 1u : 0u; });
        RefPlane expected[3] = { g.input[0], g.input[1], g.input[2] };
        RefGridRules rules = g.rules();
        rules.edgeAllowed = c.allowed;
        refDeblockIntraGrid(expected, g.grid(), rules);

        TComLoopFilter filter;
        // The tile crossing flag is passed to the filter as well as held in the PPS.
        filter.setFilterAcrossTiles(g.picture->pic().pps().loopFilterAcrossTilesEnabledFlag);
        filter.deblockPicture(g.picture->pic());
        expectPlanes(*g.picture, expected, g.input, c.name);
    }
}

TEST(Deblocking, PcmAndBypassSidesKeepTheirSamples)
{
    struct Case {
        const char* name;
        bool pcm;
        bool pcmFilterDisabled;
        bool bypass;
        bool protectedCu;
    };
    // protectedCu is the expected outcome: PCM with its filter disabled and transquant bypass keep
    // their samples, while PCM with the filter enabled is deblocked like any other unit.
    const Case cases[] = {
        { "PCM with its loop filter disabled", true, true, false, true },
        { "PCM with its loop filter enabled", true, false, false, false },
        { "transquant bypass", false, false, true, true },
    };
    for (const Case& c : cases) {
        IntraGridPicture g({ 1, 8, 8, 0, 0, 0, 0 });
        // build() runs first, so content and input are fixed before the PCM and bypass flags are
        // set.
        g.build();
        // Coding unit (16, 16) of 8 x 8: its left edge is on the chroma grid too.
        auto inCu = [](int x, int y) { return x >= 16 && x < 24 && y >= 16 && y < 24; };
        // The picture exposes its SPS as const; the cast lets the test change the PCM flags after
        // creation.
        TComSPS& sps = const_cast<TComSPS&>(g.picture->pic().sps());
        sps.pcmEnabledFlag = c.pcm;
        sps.pcmFilterDisableFlag = c.pcmFilterDisabled;
        if (c.pcm)
            g.picture->setPcm(16, 16, 8);
        if (c.bypass)
            g.picture->setBypass(16, 16, 8);
        RefPlane expected[3] = { g.input[0], g.input[1], g.input[2] };
        RefGridRules rules = g.rules();
        // The model is told about the same protected unit; in the other case its default rules
        // apply.
        if (c.protectedCu)
            rules.protectedAt = inCu;
        refDeblockIntraGrid(expected, g.grid(), rules);

        TComLoopFilter filter;
        filter.deblockPicture(g.picture->pic());
        expectPlanes(*g.picture, expected, g.input, c.name);
        // The unprotected case must show the coding unit changing.
        int cuChanged = 0;
        // Only luma inside the unit is checked: an unprotected unit must show some change and a
        // protected one none.
        for (int y = 16; y < 24; y++)
            for (int x = 16; x < 24; x++)
                cuChanged += g.picture->at(COMPONENT_Y, x, y) != g.input[0].at(x, y);
        EXPECT_EQ(cuChanged > 0, !c.protectedCu) << c.name;
    }
}

TEST(Deblocking, BoundaryStrengthFromModesMotionAndCodedLuma)
{
    // The vertical edge at x = 8 between two 8 x 8 coding units of a 16 x 16 picture.
    struct Side {
        bool intra;
        int refs[2]; // reference index per list, -1 unused
        int mvx, mvy;
        bool coded;
    };
    struct Case {
        const char* name;
        Side p, q;
        int bS;
    };
    // With list 0 = {A, B} and list 1 = {B, A}, index 0 of list 0 and index 1 of list 1 are both
    // picture A, so the other-list case sees the same picture and gives 0. A 3 quarter-sample
    // difference gives 0, 4 in either component gives 1, and intra gives 2.
    const Case cases[] = {
        { "intra against inter", { true, { -1, -1 }, 0, 0, false }, { false, { 0, -1 }, 0, 0, false }, 2 },
        { "vectors 3 quarter samples apart", { false, { 0, -1 }, 0, 0, false },
            { false, { 0, -1 }, 3, 0, false }, 0 },
        { "vectors 4 apart horizontally", { false, { 0, -1 }, 0, 0, false },
            { false, { 0, -1 }, 4, 0, false }, 1 },
        { "vectors 4 apart vertically", { false, { 0, -1 }, 0, 0, false }, { false, { 0, -1 }, 0, -4, false },
            1 },
        { "different pictures", { false, { 0, -1 }, 0, 0, false }, { false, { 1, -1 }, 0, 0, false }, 1 },
        { "same picture through the other list", { false, { 0, -1 }, 0, 0, false },
            { false, { -1, 1 }, 0, 0, false }, 0 },
        { "one vector against two", { false, { 0, -1 }, 0, 0, false }, { false, { 0, 0 }, 0, 0, false }, 1 },
        { "coded luma on one side", { false, { 0, -1 }, 0, 0, true }, { false, { 0, -1 }, 0, 0, false }, 1 },
    };
    // The two pictures serve only as distinct reference entries; their content is never set.
    TComPic pictureA, pictureB;
    for (const Case& c : cases) {
        FilterGeometry geometry;
        geometry.width = geometry.height = 16;
        FilterPicture picture(geometry);
        TComSlice& slice = picture.slice(0);
        slice.sliceType = B_SLICE;
        slice.numRefIdx[0] = slice.numRefIdx[1] = 2;
        slice.refPicList[0][0] = &pictureA;
        slice.refPicList[0][1] = &pictureB;
        slice.refPicList[1][0] = &pictureB;
        slice.refPicList[1][1] = &pictureA;
        picture.startCtu(0);
        // All four units start inter, then the two top units become the P side (x = 0) and the Q
        // side (x = 8).
        for (int y = 0; y < 16; y += 8)
            for (int x = 0; x < 16; x += 8)
                picture.setCu(x, y, 8, MODE_INTER, 30);
        const Side* sides[2] = { &c.p, &c.q };
        for (int i = 0; i < 2; i++) {
            const int x = 8 * i;
            if (sides[i]->intra)
                picture.setCu(x, 0, 8, MODE_INTRA, 30);
            for (int list = 0; list < 2; list++)
                if (sides[i]->refs[list] >= 0)
                    picture.setMotion(x, 0, 8, list, sides[i]->refs[list], sides[i]->mvx, sides[i]->mvy);
            if (sides[i]->coded)
                picture.setCodedLuma(x, 0, 8, 0);
        }
        // Flat samples: only the edge marks and strengths are checked here, not sample changes.
        picture.fillFlat(100);
        TComLoopFilter filter;
        filter.deblockPicture(picture.pic());
        // Unit (8, 0) and (8, 4) of the only CTU: z-scan 4 and 6.
        EXPECT_EQ(filter.edgeMark(TComLoopFilter::EDGE_VER, 4), 2) << c.name;
        EXPECT_EQ(filter.boundaryStrength(TComLoopFilter::EDGE_VER, 4), c.bS) << c.name;
        EXPECT_EQ(filter.boundaryStrength(TComLoopFilter::EDGE_VER, 6), c.bS) << c.name;
    }
}

TEST(Deblocking, EdgeGridInsideACodingUnit)
{
    // One 32 x 32 inter coding unit: which positions along its first row (vertical edges)
    // and first column (horizontal edges) carry prediction (1) or transform (2) edges.
    struct Case {
        const char* name;
        int partMode;
        int tuDepth;
        // Index i is the position 4 * (i + 1), so x = 16 is index 3.
        std::vector<int> vertical; // marks at x = 4, 8, ..., 28
        std::vector<int> horizontal;
    };
    const std::vector<int> none(7, 0);
    // Asymmetric splits sit at a quarter of 32: nLx2N at x = 8 (index 1) and nRx2N at x = 24
    // (index 5). Depth 2 gives 8 x 8 transforms with edges at 8, 16 and 24. At depth 3 the
    // 4-sample positions read 0, and x = 16, both a prediction and a transform edge, reads 2.
    const Case cases[] = {
        { "2Nx2N", PART_2Nx2N, 0, none, none },
        { "Nx2N", PART_Nx2N, 0, { 0, 0, 0, 1, 0, 0, 0 }, none },
        { "NxN", PART_NxN, 0, { 0, 0, 0, 1, 0, 0, 0 }, { 0, 0, 0, 1, 0, 0, 0 } },
        { "nLx2N", PART_nLx2N, 0, { 0, 1, 0, 0, 0, 0, 0 }, none },
        { "nRx2N", PART_nRx2N, 0, { 0, 0, 0, 0, 0, 1, 0 }, none },
        { "2NxnU", PART_2NxnU, 0, none, { 0, 1, 0, 0, 0, 0, 0 } },
        { "2NxnD", PART_2NxnD, 0, none, { 0, 0, 0, 0, 0, 1, 0 } },
        { "8x8 transforms", PART_2Nx2N, 2, { 0, 2, 0, 2, 0, 2, 0 }, { 0, 2, 0, 2, 0, 2, 0 } },
        { "4x4 transforms stay on the 8 grid", PART_Nx2N, 3, { 0, 2, 0, 2, 0, 2, 0 },
            { 0, 2, 0, 2, 0, 2, 0 } },
    };
    for (const Case& c : cases) {
        FilterGeometry geometry;
        geometry.width = geometry.height = geometry.ctuSize = 32;
        FilterPicture picture(geometry);
        picture.startCtu(0);
        picture.setCu(0, 0, 32, MODE_INTER, 30, c.partMode, c.tuDepth);
        picture.fillFlat(100);
        TComLoopFilter filter;
        filter.deblockPicture(picture.pic());
        const CodingTables& tables = picture.pic().codingTables();
        for (int i = 0; i < 7; i++) {
            // rowUnit is raster unit i + 1 of the first row and columnUnit the first unit of row i
            // + 1, both mapped to z-scan because the filter indexes its marks that way.
            const uint32_t rowUnit = tables.rasterToZscan[i + 1];
            const uint32_t columnUnit = tables.rasterToZscan[(i + 1) * tables.unitsPerRow];
            EXPECT_EQ(filter.edgeMark(TComLoopFilter::EDGE_VER, rowUnit), c.vertical[i])
                << c.name << " x " << 4 * (i + 1);
            EXPECT_EQ(filter.edgeMark(TComLoopFilter::EDGE_HOR, columnUnit), c.horizontal[i])
                << c.name << " y " << 4 * (i + 1);
        }
    }

    // A 16 x 16 coding unit in 2NxnU has its prediction edge at y = 4, off the grid.
    FilterGeometry geometry;
    geometry.width = geometry.height = geometry.ctuSize = 32;
    FilterPicture picture(geometry);
    picture.startCtu(0);
    for (int y = 0; y < 32; y += 16)
        for (int x = 0; x < 32; x += 16)
            picture.setCu(x, y, 16, MODE_INTER, 30, PART_2NxnU);
    picture.fillFlat(100);
    TComLoopFilter filter;
    filter.deblockPicture(picture.pic());
    const CodingTables& tables = picture.pic().codingTables();
    // Row 1 is y = 4, the 2NxnU split of the top coding units, and stays unmarked; row 4 is y =
    // 16, the boundary between coding unit rows.
    EXPECT_EQ(filter.edgeMark(TComLoopFilter::EDGE_HOR, tables.rasterToZscan[1 * tables.unitsPerRow]), 0);
    EXPECT_EQ(filter.edgeMark(TComLoopFilter::EDGE_HOR, tables.rasterToZscan[4 * tables.unitsPerRow]), 2);
}
