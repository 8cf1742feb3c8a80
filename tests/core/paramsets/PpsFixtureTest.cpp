// PPS tiles, signed values, the range extension and extension data.

#include <gtest/gtest.h>

#include "Fixtures.h"

using Names = std::vector<std::string>;

namespace {

// Builds a PPS payload bit by bit in HEVC syntax order. The fields pick the optional parts, and
// the fixed values are the ones the tests read back.
struct PpsFixture {
    int32_t initQpMinus26 = 0;
    bool transformSkip = false;
    bool cuQpDelta = true;
    // When empty, tiles_enabled_flag is written as 0 and no tile syntax follows.
    std::function<void(BitWriter&)> tiles; // after tiles_enabled_flag = 1
    bool scalingList = false;
    // When set, pps_extension_present_flag is written as 1, and this writes the extension flags
    // and their data before the trailing bits.
    std::function<void(BitWriter&)> extension;

    std::vector<uint8_t> write() const
    {
        BitWriter w;
        // PPS id 5, SPS id 1 and two flags, then the value 2 in 3 bits, which reads back as
        // numExtraSliceHeaderBits 2.
        w.ue(5).ue(1).flag(false).flag(false).u(2, 3).flag(true).flag(false);
        // ue(2) is a minus-one count, so numRefIdxL0DefaultActive reads back as 3.
        w.ue(2).ue(0).se(initQpMinus26).flag(false).flag(transformSkip).flag(cuQpDelta);
        // The depth is written only when cuQpDelta is set, which CuQpDeltaOffHasNoDepthRow relies
        // on.
        if (cuQpDelta)
            w.ue(1);
        // Chroma QP offsets -4 and 5, then four flags.
        w.se(-4).se(5).flag(true).flag(true).flag(false).flag(false);
        w.flag(bool(tiles)).flag(false);
        if (tiles)
            tiles(w);
        w.flag(true); // loop filter across slices
        w.flag(true).flag(true).flag(false).se(-3).se(2); // deblocking control
        w.flag(scalingList);
        if (scalingList) {
            // Sizes 0 to 2 have six matrices each; size 3 steps by 3, so it visits only matrices 0
            // and 3.
            for (int sizeId = 0; sizeId < 4; sizeId++)
                for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
                    // Only the 8x8 matrix 0 is coded explicitly, with 64 zero deltas; every other
                    // matrix writes a zero delta, which in HEVC selects its default list.
                    w.flag(sizeId == 1 && matrixId == 0);
                    if (sizeId == 1 && matrixId == 0)
                        for (int i = 0; i < 64; i++)
                            w.se(0);
                    else
                        w.ue(0);
                }
        }
        // The 1 here reads back as log2ParallelMergeLevelMinus2 = 1.
        w.flag(false).ue(1).flag(false);
        w.flag(bool(extension));
        if (extension)
            extension(w);
        // The trailing bits close the payload, so a parser that reads exactly the right syntax
        // leaves only zero bits and exactEnd holds.
        w.trailingBits();
        return w.bytes();
    }
};

} // namespace

TEST(PpsFixture, TileLayouts)
{
    struct Case {
        const char* name;
        std::function<void(BitWriter&)> tiles;
        Names rows; // from tiles_enabled_flag to pps_loop_filter_across_slices_enabled_flag
        int columnsMinus1, rowsMinus1;
        std::vector<int32_t> widths, heights;
        bool acrossTiles;
    };
    // In the explicit case, the coded minus-one values 1, 2 and 0 read back as widths {2, 3} and
    // height {1}. With one tile, loop_filter_across_tiles_enabled_flag is not coded and reads back
    // as true.
    const Case cases[] = {
        { "no tiles", nullptr,
            { "tiles_enabled_flag", "entropy_coding_sync_enabled_flag",
                "pps_loop_filter_across_slices_enabled_flag" },
            0, 0, {}, {}, true },
        { "uniform 3x2", [](BitWriter& w) { w.ue(2).ue(1).flag(true).flag(false); },
            { "tiles_enabled_flag", "entropy_coding_sync_enabled_flag", "num_tile_columns_minus1",
                "num_tile_rows_minus1", "uniform_spacing_flag", "loop_filter_across_tiles_enabled_flag",
                "pps_loop_filter_across_slices_enabled_flag" },
            2, 1, {}, {}, false },
        { "explicit 3x2", [](BitWriter& w) { w.ue(2).ue(1).flag(false).ue(1).ue(2).ue(0).flag(true); },
            { "tiles_enabled_flag", "entropy_coding_sync_enabled_flag", "num_tile_columns_minus1",
                "num_tile_rows_minus1", "uniform_spacing_flag", "column_width_minus1", "column_width_minus1",
                "row_height_minus1", "loop_filter_across_tiles_enabled_flag",
                "pps_loop_filter_across_slices_enabled_flag" },
            2, 1, { 2, 3 }, { 1 }, true },
        { "one tile", [](BitWriter& w) { w.ue(0).ue(0).flag(false); },
            { "tiles_enabled_flag", "entropy_coding_sync_enabled_flag", "num_tile_columns_minus1",
                "num_tile_rows_minus1", "uniform_spacing_flag",
                "pps_loop_filter_across_slices_enabled_flag" },
            0, 0, {}, {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PpsFixture fixture;
        fixture.tiles = c.tiles;
        // Each payload must parse within the model and leave only zero bits; otherwise the field
        // checks below mean nothing.
        const auto parsed = parsePpsPayload(fixture.write());
        ASSERT_TRUE(parsed.withinModel);
        ASSERT_TRUE(parsed.exactEnd);
        const TComPPS& pps = *parsed.object;
        // Compares only the stretch starting at tiles_enabled_flag, taking as many rows as the
        // case lists.
        EXPECT_EQ(rowNamesFrom(pps.record, "tiles_enabled_flag", c.rows.size()), c.rows);
        EXPECT_EQ(pps.tilesEnabledFlag, bool(c.tiles));
        EXPECT_EQ(pps.numTileColumnsMinus1, c.columnsMinus1);
        EXPECT_EQ(pps.numTileRowsMinus1, c.rowsMinus1);
        // With uniform spacing no widths or heights are stored, so both vectors stay empty.
        EXPECT_EQ(pps.tileColumnWidth, c.widths);
        EXPECT_EQ(pps.tileRowHeight, c.heights);
        EXPECT_EQ(pps.loopFilterAcrossTilesEnabledFlag, c.acrossTiles);
        EXPECT_TRUE(pps.loopFilterAcrossSlicesEnabledFlag);
    }
}

TEST(PpsFixture, SignedValuesKeepTheirTwosComplementInTheRecord)
{
    // Covers values one and several steps below zero, zero itself and a positive value.
    for (int32_t qp : { -1, -3, 0, 25 }) {
        SCOPED_TRACE(qp);
        PpsFixture fixture;
        fixture.initQpMinus26 = qp;
        const auto parsed = parsePpsPayload(fixture.write());
        ASSERT_TRUE(parsed.exactEnd);
        const TComPPS& pps = *parsed.object;
        EXPECT_EQ(pps.picInitQPMinus26, qp);
        // The record keeps the signed value cast to uint32_t, so -1 appears as 0xFFFFFFFF.
        EXPECT_EQ(pps.record.value(size_t(findRow(pps.record, "init_qp_minus26"))), uint32_t(qp));
        EXPECT_EQ(pps.ppsId, 5);
        EXPECT_EQ(pps.spsId, 1);
        EXPECT_EQ(pps.numExtraSliceHeaderBits, 2);
        EXPECT_EQ(pps.numRefIdxL0DefaultActive, 3u);
        EXPECT_EQ(pps.chromaQpOffset[0], -4);
        EXPECT_EQ(pps.chromaQpOffset[1], 5);
        EXPECT_EQ(pps.deblockingFilterBetaOffsetDiv2, -3);
        EXPECT_EQ(pps.deblockingFilterTcOffsetDiv2, 2);
        EXPECT_EQ(pps.log2ParallelMergeLevelMinus2, 1u);
    }
}

TEST(PpsFixture, CuQpDeltaOffHasNoDepthRow)
{
    PpsFixture fixture;
    fixture.cuQpDelta = false;
    const auto parsed = parsePpsPayload(fixture.write());
    ASSERT_TRUE(parsed.exactEnd);
    // findRow returns -1 when no row has the name; the depth then stays 0.
    EXPECT_EQ(findRow(parsed.object->record, "diff_cu_qp_delta_depth"), -1);
    EXPECT_EQ(parsed.object->maxCuDQPDepth, 0u);
}

TEST(PpsFixture, ScalingListHasOneMarkerAndThePpsDecodeMarker)
{
    PpsFixture fixture;
    fixture.scalingList = true;
    const auto parsed = parsePpsPayload(fixture.write());
    ASSERT_TRUE(parsed.exactEnd);
    const SyntaxRecord& record = parsed.object->record;
    EXPECT_EQ(countRows(record, "parseScalingList()"), 1);
    // The row right after the scaling list marker is the first pred mode flag.
    EXPECT_EQ(record.name(size_t(findRow(record, "parseScalingList()")) + 1), "_scaling_list_pred_mode_flag");
    EXPECT_EQ(countRows(record, "xDecodeScalingListPPS()"), 1);
    // A list carried in the PPS is decoded only through the PPS path.
    EXPECT_EQ(countRows(record, "xDecodeScalingListSPS()"), 0);
    // All-zero deltas keep 8 everywhere in the coded 8x8 intra luma list.
    EXPECT_EQ(parsed.object->scalingList.scalingFactor(SCALING_LIST_8x8, 0, 7, 7), 8);
    // Matrix 1 was coded with a zero delta, so it holds its default list instead of the flat 8.
    EXPECT_EQ(parsed.object->scalingList.scalingFactor(SCALING_LIST_8x8, 1, 7, 7), 115);
}

TEST(PpsFixture, RangeExtension)
{
    struct Case {
        const char* name;
        bool transformSkip;
        Names firstRows; // after the eight flag rows
        int log2MaxTransformSkip;
    };
    const Case cases[] = {
        { "without transform skip", false,
            { "cross_component_prediction_enabled_flag", "chroma_qp_offset_list_enabled_flag" }, 2 },
        { "with transform skip", true,
            { "log2_max_transform_skip_block_size_minus2", "cross_component_prediction_enabled_flag" }, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PpsFixture fixture;
        fixture.transformSkip = c.transformSkip;
        const bool transformSkip = c.transformSkip;
        fixture.extension = [transformSkip](BitWriter& w) {
            // 0x80 in 8 bits sets only pps_extension_flags[0], which selects the range extension.
            w.u(0x80, 8);
            // The transform skip size is coded only when transform skip is enabled; 2 reads back
            // as 4, and without it the value stays 2.
            if (transformSkip)
                w.ue(2);
            w.flag(true); // cross-component prediction
            w.flag(true).ue(1).ue(1); // chroma QP offset list, depth 1, two entries
            // Cb and Cr offsets of entries 1 and 2. Table entry 0 stays 0, so the coded list is
            // stored from index 1.
            w.se(-2).se(3).se(4).se(-5);
            // SAO offset scales: 1 for luma and 0 for chroma.
            w.ue(1).ue(0);
        };
        const auto parsed = parsePpsPayload(fixture.write());
        ASSERT_TRUE(parsed.withinModel);
        ASSERT_TRUE(parsed.exactEnd);
        const TComPPS& pps = *parsed.object;
        const SyntaxRecord& record = pps.record;

        const int flagsRow = findRow(record, "pps_extension_flags[0]");
        ASSERT_GE(flagsRow, 0);
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(record.name(size_t(flagsRow + k)), "pps_extension_flags[" + std::to_string(k) + "]");
            EXPECT_EQ(record.value(size_t(flagsRow + k)), k == 0 ? 1u : 0u);
        }
        // The comparison starts from the name of the row after the eight flags, because that row
        // differs between the two cases.
        EXPECT_EQ(rowNamesFrom(record, record.name(size_t(flagsRow + 8)), 2), c.firstRows);
        EXPECT_EQ(rowNamesFrom(record, "chroma_qp_offset_list_len_minus1", 7),
            (Names { "chroma_qp_offset_list_len_minus1", "cb_qp_offset_list[0]", "cb_qp_offset_list(0)",
                "cb_qp_offset_list[1]", "cb_qp_offset_list(1)", "log2_sao_offset_scale_luma",
                "log2_sao_offset_scale_chroma" }));
        const PpsRangeExtension& ext = pps.rangeExtension;
        EXPECT_EQ(ext.log2MaxTransformSkipBlockSize, c.log2MaxTransformSkip);
        EXPECT_TRUE(ext.crossComponentPredictionEnabledFlag);
        EXPECT_EQ(ext.diffCuChromaQpOffsetDepth, 1);
        EXPECT_EQ(ext.chromaQpOffsetListLen, 2);
        EXPECT_EQ(ext.chromaQpAdjTable[0].cbOffset, 0);
        EXPECT_EQ(ext.chromaQpAdjTable[1].cbOffset, -2);
        EXPECT_EQ(ext.chromaQpAdjTable[1].crOffset, 3);
        EXPECT_EQ(ext.chromaQpAdjTable[2].cbOffset, 4);
        EXPECT_EQ(ext.chromaQpAdjTable[2].crOffset, -5);
        EXPECT_EQ(ext.log2SaoOffsetScale[CHANNEL_TYPE_LUMA], 1);
        EXPECT_EQ(ext.log2SaoOffsetScale[CHANNEL_TYPE_CHROMA], 0);
    }
}

TEST(PpsFixture, OtherExtensionFlagsReadExtensionData)
{
    PpsFixture fixture;
    // 0x10 sets only pps_extension_flags[3], so no range extension is read, and the two bits that
    // follow become two pps_extension_data_flag rows.
    fixture.extension = [](BitWriter& w) { w.u(0x10, 8).u(0b11, 2); };
    const auto parsed = parsePpsPayload(fixture.write());
    ASSERT_TRUE(parsed.exactEnd);
    const SyntaxRecord& record = parsed.object->record;
    EXPECT_EQ(findRow(record, "cross_component_prediction_enabled_flag"), -1);
    EXPECT_EQ(record.value(size_t(findRow(record, "pps_extension_flags[3]"))), 1u);
    EXPECT_EQ(countRows(record, "pps_extension_data_flag"), 2);
}

TEST(PpsFixture, PictureDependentValuesAreCheckedAgainstTheSps)
{
    // 416x240 with 64x64 CTUs: 7 columns and 4 rows of CTUs.
    TComSPS sps;
    sps.picWidthInLumaSamples = 416;
    sps.picHeightInLumaSamples = 240;
    // A minimum coding block of 8 with a difference of 3 gives 64x64 CTUs: 416/64 rounds up to 7
    // columns and 240/64 rounds up to 4 rows.
    sps.log2MinCodingBlockSize = 3;
    sps.log2DiffMaxMinCodingBlockSize = 3;
    sps.quadtreeTULog2MaxSize = 5;

    struct Case {
        const char* name;
        std::function<void(TComPPS&)> change;
        bool fits;
    };
    // Builds a change that turns tiles on; empty width and height lists mean uniform spacing, and
    // listed widths and heights count CTUs.
    const auto tiles
        = [](int columnsMinus1, int rowsMinus1, std::vector<int32_t> widths, std::vector<int32_t> heights) {
              return [=](TComPPS& pps) {
                  pps.tilesEnabledFlag = true;
                  pps.numTileColumnsMinus1 = columnsMinus1;
                  pps.numTileRowsMinus1 = rowsMinus1;
                  pps.uniformSpacingFlag = widths.empty() && heights.empty();
                  pps.tileColumnWidth = widths;
                  pps.tileRowHeight = heights;
              };
          };
    // Explicit sizes must leave at least one CTU for the last column or row: {6} of 7 columns
    // leaves one, while {7} of 7 or {4} of 4 leaves none. Depth 3 fits and 4 does not against a
    // difference of 3. Merge level 2^(4+2) = 64 fits the CTU, while 2^7 = 128 and the all-ones
    // value are rejected. A transform skip size of 2^5 = 32 fits quadtreeTULog2MaxSize 5.
    const Case cases[] = {
        { "defaults", [](TComPPS&) {}, true },
        { "7x4 uniform tiles", tiles(6, 3, {}, {}), true },
        { "8 uniform columns", tiles(7, 0, {}, {}), false },
        { "5 uniform rows", tiles(0, 4, {}, {}), false },
        { "explicit columns leaving one CTU", tiles(1, 1, { 6 }, { 3 }), true },
        { "explicit columns leaving nothing", tiles(1, 0, { 7 }, {}), false },
        { "explicit rows leaving nothing", tiles(0, 1, {}, { 4 }), false },
        { "cu QP delta depth 3", [](TComPPS& pps) { pps.maxCuDQPDepth = 3; }, true },
        { "cu QP delta depth 4", [](TComPPS& pps) { pps.maxCuDQPDepth = 4; }, false },
        { "merge level 64", [](TComPPS& pps) { pps.log2ParallelMergeLevelMinus2 = 4; }, true },
        { "merge level 128", [](TComPPS& pps) { pps.log2ParallelMergeLevelMinus2 = 5; }, false },
        { "merge level of all ones", [](TComPPS& pps) { pps.log2ParallelMergeLevelMinus2 = 0xFFFFFFFFu; },
            false },
        { "transform skip up to 32",
            [](TComPPS& pps) { pps.rangeExtension.log2MaxTransformSkipBlockSize = 5; }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComPPS pps;
        c.change(pps);
        EXPECT_EQ(ppsFitsSps(pps, sps), c.fits);
    }
}
