// SPS features the corpus lacks, built bit by bit.

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "dec/TDecCavlc.h"

using Names = std::vector<std::string>;

// Three sub-layers with sub_layer_ordering_info_present_flag off: the ordering values are coded
// once and must reach every entry, and the SPS form of profile_tier_level is checked row by row.
TEST(SpsFixture, SubLayerOrderingAbsentReadsOnceAndFillsEveryLayer)
{
    SpsFixture fixture;
    fixture.maxSubLayersMinus1 = 2;
    fixture.orderingInfoPresent = false;
    const auto parsed = parseSpsPayload(fixture.write());
    ASSERT_TRUE(parsed.withinModel);
    ASSERT_TRUE(parsed.exactEnd);
    const TComSPS& sps = *parsed.object;

    // maxTLayers is maxSubLayersMinus1 + 1, so 2 gives 3.
    EXPECT_EQ(sps.maxTLayers, 3u);
    // With ordering info absent, only one set of ordering values is coded, so the record holds a
    // single row for it.
    EXPECT_EQ(countRows(sps.record, "sps_max_dec_pic_buffering_minus1"), 1);
    // The fixture codes 4 + 2 (the last layer's values) when ordering info is absent.
    for (int i = 0; i < MAX_TLAYER; i++) {
        // The loop runs to MAX_TLAYER, not to maxTLayers, so even entries above the highest coded
        // sub-layer must hold the coded values.
        EXPECT_EQ(sps.maxDecPicBuffering[i], 7u) << i;
        EXPECT_EQ(sps.numReorderPics[i], 4u) << i;
    }

    // The SPS form of profile_tier_level: unindexed reserved rows, the misspelt level row.
    EXPECT_EQ(rowNamesFrom(sps.record, "_general_level_idc", 13),
        (Names { "_general_level_idc", "_sub_layer_profile_present_flag[0]",
            "_sub_layer_level_present_flag[0]", "_sub_layer_profile_present_flag[1]",
            "_sub_layer_level_present_flag[1]", "_reserved_zero_2bits", "_reserved_zero_2bits",
            "_reserved_zero_2bits", "_reserved_zero_2bits", "_reserved_zero_2bits", "_reserved_zero_2bits",
            "_sub_layzer_level_idc[0]", "_sub_layzer_level_idc[1]" }));
    // In the row list just checked, maxSubLayersMinus1 2 gives presence flags for sub-layers 0 and
    // 1, then 8 - 2 = 6 reserved rows for the eight-slot alignment, then one level row per
    // sub-layer, so both sub-layer levels are present; the level of sub-layer 1 lands in
    // subLayer[1].
    EXPECT_EQ(sps.ptl.subLayer[1].levelIdc, 61);
    EXPECT_EQ(sps.ptl.general.levelIdc, 93);
    // These general fields are derived while parsing from the fixture's profile; the last test in
    // this file varies the profile and shows 8 for profile_idc 1.
    EXPECT_EQ(sps.ptl.general.bitDepthConstraint, 8);
    EXPECT_TRUE(sps.ptl.general.lowerBitRateConstraintFlag);
}

// Conformance window offsets are coded in chroma units and stored multiplied by SubWidthC and
// SubHeightC: 4:2:0 doubles both axes, 4:2:2 doubles only left and right, and 4:0:0 and 4:4:4 keep
// the coded values.
TEST(SpsFixture, ConformanceWindowIsStoredInLumaSamples)
{
    struct Case {
        uint32_t chromaFormatIdc;
        int left, right, top, bottom; // expected for coded 4, 3, 2, 1
    };
    // For example, with chroma_format_idc 2 the coded left offset 4 becomes 8, while the coded top
    // offset 2 stays 2.
    const Case cases[] = {
        { 0, 4, 3, 2, 1 },
        { 1, 8, 6, 4, 2 },
        { 2, 8, 6, 2, 1 },
        { 3, 4, 3, 2, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chromaFormatIdc);
        SpsFixture fixture;
        fixture.chromaFormatIdc = c.chromaFormatIdc;
        fixture.conformanceWindow = true;
        // confWin is filled in the order left, right, top, bottom, which matches the assertions
        // below.
        fixture.confWin[0] = 4;
        fixture.confWin[1] = 3;
        fixture.confWin[2] = 2;
        fixture.confWin[3] = 1;
        const auto parsed = parseSpsPayload(fixture.write());
        ASSERT_TRUE(parsed.exactEnd);
        const TComSPS& sps = *parsed.object;
        // The record keeps the coded value, 4, whatever scale is applied to the stored offset.
        EXPECT_EQ(sps.record.value(size_t(findRow(sps.record, "conf_win_left_offset"))), 4u);
        EXPECT_TRUE(sps.conformanceWindow.enabled);
        EXPECT_EQ(sps.conformanceWindow.leftOffset, c.left);
        EXPECT_EQ(sps.conformanceWindow.rightOffset, c.right);
        EXPECT_EQ(sps.conformanceWindow.topOffset, c.top);
        EXPECT_EQ(sps.conformanceWindow.bottomOffset, c.bottom);
        // separate_colour_plane_flag is coded only for chroma_format_idc 3, so its row exists only
        // in that case.
        EXPECT_EQ(findRow(sps.record, "separate_colour_plane_flag") >= 0, c.chromaFormatIdc == 3);
    }
}

// maxCUWidth is 1 << (log2MinCbMinus3 + 3 + log2DiffCb) and maxTrSize is 1 << (log2MinTbMinus2 + 2
// + log2DiffTb); the depth adds the steps from the smallest coding block down to the smallest
// transform.
TEST(SpsFixture, CodingDepthCountsTheExtraDepthBelowTheSmallestCodingBlock)
{
    struct Case {
        uint32_t chromaFormatIdc, log2MinCbMinus3, log2DiffCb, log2MinTbMinus2, log2DiffTb;
        uint32_t maxCUWidth, maxTrSize, depth;
    };
    // Third case traced: 1 + 3 + 1 = 5 gives a 32 CU and 1 + 2 + 2 = 5 gives a 32 transform; the
    // minimum CB of 16 sits one step above the minimum TB of 8, so the depth is 1 + 1 = 2.
    const Case cases[] = {
        { 1, 0, 3, 0, 3, 64, 32, 4 }, // 64 to 8, then 4x4 transforms
        { 1, 1, 2, 0, 3, 64, 32, 4 }, // 64 to 16, 16 to 4 is two more
        { 1, 1, 1, 1, 2, 32, 32, 2 }, // 32 to 16, 16 to 8
        { 1, 1, 2, 1, 2, 64, 32, 3 }, // 64 to 16, 16 to 8
        { 2, 1, 2, 1, 2, 64, 32, 4 }, // the same in 4:2:2 adds one for 8x8 minimum transforms
        { 2, 0, 3, 0, 3, 64, 32, 4 }, // 4:2:2 with 4x4 minimum transforms adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.chromaFormatIdc << " " << c.log2MinCbMinus3 << " " << c.log2DiffCb);
        SpsFixture fixture;
        fixture.chromaFormatIdc = c.chromaFormatIdc;
        // The picture size stays fixed, so only the block-size fields change between cases.
        fixture.width = 128;
        fixture.height = 64;
        fixture.log2MinCbMinus3 = c.log2MinCbMinus3;
        fixture.log2DiffCb = c.log2DiffCb;
        fixture.log2MinTbMinus2 = c.log2MinTbMinus2;
        fixture.log2DiffTb = c.log2DiffTb;
        const auto parsed = parseSpsPayload(fixture.write());
        ASSERT_TRUE(parsed.withinModel);
        EXPECT_EQ(parsed.object->maxCUWidth, c.maxCUWidth);
        EXPECT_EQ(parsed.object->maxTrSize, c.maxTrSize);
        EXPECT_EQ(parsed.object->maxTotalCUDepth, c.depth);
        // No case touches the TU tree depths, so each case must keep the fixture's values of 2 and
        // 3.
        EXPECT_EQ(parsed.object->quadtreeTUMaxDepthInter, 2u);
        EXPECT_EQ(parsed.object->quadtreeTUMaxDepthIntra, 3u);
    }
}

// Set 0 is coded explicitly, set 1 is predicted from set 0, and set 2 is explicit again after a
// cleared prediction flag.
TEST(SpsFixture, ShortTermSetsExplicitAndPredicted)
{
    SpsFixture fixture;
    fixture.numShortTermSets = 3;
    fixture.shortTermSets = [](BitWriter& w) {
        // Set 0: -1 (used), -3 (unused), +2 (used).
        w.ue(2).ue(1);
        // Set 0 carries no inter_ref_pic_set_prediction_flag; each negative picture is
        // delta_poc_s0_minus1 plus its used flag, so 0 gives -1, then 1 gives -1 - (1 + 1) = -3.
        w.ue(0).flag(true).ue(1).flag(false);
        // The single positive picture: delta_poc_s1_minus1 1 gives +2.
        w.ue(1).flag(true);
        // Set 1 from set 0 with deltaRps = -1: keep -2 (used), -4 (unused), drop the
        // third, and add the reference picture itself at -1 (used).
        w.flag(true).flag(true).ue(0);
        // Prediction flag, negative sign and abs_delta_rps_minus1 0 give deltaRps -1; then one
        // entry follows per picture of set 0 plus one for the reference picture, and an entry
        // whose used flag is 0 also has a use_delta_flag. Entry 0 is -1 - 1 = -2, used.
        w.flag(true);
        // Entry 1 is -3 - 1 = -4; it is not used but is kept through use_delta_flag.
        w.flag(false).flag(true);
        // Entry 2 is +2 - 1 = +1; it is neither used nor kept, so it is dropped, which leaves set
        // 1 with no positive pictures.
        w.flag(false).flag(false);
        // Entry 3 is the reference picture itself at 0 - 1 = -1, used.
        w.flag(true);
        // Set 2: +1 (used), +4 (unused).
        w.flag(false).ue(0).ue(2);
        // Set 2 has no negatives and two positives: 0 gives +1, then 2 gives 1 + (2 + 1) = +4.
        w.ue(0).flag(true).ue(2).flag(false);
    };
    const auto parsed = parseSpsPayload(fixture.write());
    ASSERT_TRUE(parsed.withinModel);
    ASSERT_TRUE(parsed.exactEnd);
    const TComSPS& sps = *parsed.object;
    ASSERT_EQ(sps.rpsList.numberOfReferencePictureSets(), 3);

    // The positive picture's rows are indexed [2], after the two negatives, and set 0 has no
    // prediction flag row.
    EXPECT_EQ(rowNamesFrom(sps.record, "parseShortTermRefPicSet(0)", 10),
        (Names { "parseShortTermRefPicSet(0)", "_num_negative_pics", "_num_positive_pics",
            "_delta_poc_s0_minus1[0]", "_used_by_curr_pic_s0_flag[0]", "_delta_poc_s0_minus1[1]",
            "_used_by_curr_pic_s0_flag[1]", "_delta_poc_s1_minus1[2]", "_used_by_curr_pic_s1_flag[2]",
            "parseShortTermRefPicSet(1)" }));
    // use_delta_flag rows appear only for entries 1 and 2, whose used flag was 0.
    EXPECT_EQ(rowNamesFrom(sps.record, "parseShortTermRefPicSet(1)", 12),
        (Names { "parseShortTermRefPicSet(1)", "_inter_ref_pic_set_prediction_flag", "_delta_rps_sign",
            "_abs_delta_rps_minus1", "_used_by_curr_pic_flag[0]", "_used_by_curr_pic_flag[1]",
            "_use_delta_flag[1]", "_used_by_curr_pic_flag[2]", "_use_delta_flag[2]",
            "_used_by_curr_pic_flag[3]", "parseShortTermRefPicSet(2)",
            "_inter_ref_pic_set_prediction_flag" }));
    // delta_idx_minus1 belongs only to sets coded in a slice header, so an SPS set never has it.
    EXPECT_EQ(findRow(sps.record, "_delta_idx_minus1"), -1);

    struct Expected {
        int negatives, positives;
        std::vector<int> deltas;
        std::vector<bool> used;
    };
    // The negatives of set 1 come out sorted by distance (-1, -2, -4), although -1 came from the
    // last entry coded.
    const Expected expected[] = {
        { 2, 1, { -1, -3, 2 }, { true, false, true } },
        { 3, 0, { -1, -2, -4 }, { true, true, false } },
        { 0, 2, { 1, 4 }, { true, false } },
    };
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        const TComReferencePictureSet& rps = *sps.rpsList.referencePictureSet(s);
        EXPECT_EQ(rps.numberOfNegativePictures, expected[s].negatives);
        EXPECT_EQ(rps.numberOfPositivePictures, expected[s].positives);
        ASSERT_EQ(rps.numberOfPictures, int(expected[s].deltas.size()));
        for (int j = 0; j < rps.numberOfPictures; j++) {
            EXPECT_EQ(rps.deltaPOC[j], expected[s].deltas[size_t(j)]) << j;
            EXPECT_EQ(rps.used[j], expected[s].used[size_t(j)]) << j;
        }
    }
    const TComReferencePictureSet& predicted = *sps.rpsList.referencePictureSet(1);
    EXPECT_TRUE(predicted.interRPSPrediction);
    EXPECT_EQ(predicted.numRefIdc, 4);
    // refIdc holds, in coding order, 1 for used, 2 for kept but unused and 0 for dropped;
    // numRefIdc is the three pictures of set 0 plus one.
    EXPECT_EQ(std::vector<int>(predicted.refIdc, predicted.refIdc + 4), (std::vector<int> { 1, 2, 0, 1 }));
}

TEST(SpsFixture, LongTermPicturesUseThePocLsbLength)
{
    SpsFixture fixture;
    fixture.log2MaxPocLsbMinus4 = 6; // 10-bit LSBs
    fixture.longTermPictures = [](BitWriter& w) {
        // Two long-term entries follow.
        w.ue(2);
        // Each lt_ref_pic_poc_lsb_sps is read with bitsForPOC bits, here 6 + 4 = 10, so 1000 fits;
        // a wrong width would shift every later field and fail exactEnd.
        w.u(5, 10).flag(true);
        w.u(1000, 10).flag(false);
    };
    const auto parsed = parseSpsPayload(fixture.write());
    ASSERT_TRUE(parsed.exactEnd);
    const TComSPS& sps = *parsed.object;
    EXPECT_TRUE(sps.longTermRefsPresent);
    EXPECT_EQ(sps.bitsForPOC, 10u);
    EXPECT_EQ(sps.numLongTermRefPicSPS, 2u);
    EXPECT_EQ(sps.ltRefPicPocLsbSps[0], 5u);
    EXPECT_EQ(sps.ltRefPicPocLsbSps[1], 1000u);
    EXPECT_TRUE(sps.usedByCurrPicLtSPSFlag[0]);
    EXPECT_FALSE(sps.usedByCurrPicLtSPSFlag[1]);
    // Unlike the short-term rows, these rows carry no index.
    EXPECT_EQ(rowNamesFrom(sps.record, "num_long_term_ref_pics_sps", 5),
        (Names { "num_long_term_ref_pics_sps", "lt_ref_pic_poc_lsb_sps", "used_by_curr_pic_lt_sps_flag",
            "lt_ref_pic_poc_lsb_sps", "used_by_curr_pic_lt_sps_flag" }));
}

TEST(SpsFixture, ScalingListsCodedCopiedAndDefault)
{
    SpsFixture fixture;
    fixture.scalingList = [](BitWriter& w) {
        // The loop visits 6 + 6 + 6 + 2 matrices, since 32x32 has only ids 0 and 3; this gives the
        // 20 pred mode rows counted below.
        for (int sizeId = 0; sizeId < 4; sizeId++) {
            for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
                // Only 4x4 and 16x16 intra luma are coded, with 16 and 64 deltas, which makes 80
                // delta rows; there is one DC row because only the 16x16 list codes a DC.
                if (matrixId == 0 && (sizeId == 0 || sizeId == 2)) {
                    w.flag(true);
                    if (sizeId == 2)
                        w.se(2); // DC 10
                    for (int i = 0; i < (sizeId == 0 ? 16 : 64); i++)
                        w.se(1); // rising by one along the diagonal scan
                } else if (matrixId == 1 || (sizeId == 3 && matrixId == 3)) {
                    w.flag(false).ue(1); // the previous matrix (three back for 32x32)
                } else {
                    w.flag(false).ue(0); // the default
                }
            }
        }
    };
    const auto parsed = parseSpsPayload(fixture.write());
    ASSERT_TRUE(parsed.withinModel);
    ASSERT_TRUE(parsed.exactEnd);
    const TComSPS& sps = *parsed.object;
    const TComScalingList& list = sps.scalingList;

    const int marker = findRow(sps.record, "parseScalingList()");
    ASSERT_GE(marker, 0);
    EXPECT_EQ(sps.record.name(size_t(marker) + 1), "parseScalingList()");
    EXPECT_EQ(sps.record.name(size_t(marker) + 2), "_scaling_list_pred_mode_flag");
    EXPECT_EQ(countRows(sps.record, "_scaling_list_pred_mode_flag"), 20);
    // There is one decode marker for each explicitly coded matrix.
    EXPECT_EQ(countRows(sps.record, "xDecodeScalingListSPS()"), 2);
    EXPECT_EQ(countRows(sps.record, "_scaling_list_dc_coef_minus8"), 1);
    EXPECT_EQ(countRows(sps.record, "_scaling_list_delta_coef"), 80);

    // 4x4 intra luma: 9, 10, ... along the up-right diagonal: (0,0), (0,1), (1,0), (0,2) ...
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_4x4, 0, 0, 0), 9);
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_4x4, 0, 0, 1), 10);
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_4x4, 0, 1, 0), 11);
    // Coefficients start from 8, so sixteen +1 steps end at 24 in the last scan position.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_4x4, 0, 3, 3), 24);
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_4x4, 1, 0, 1), 10); // copied from matrix 0
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_4x4, 2, 3, 3), 16); // default
    // 16x16 intra luma: DC 10, the 8x8 base 11, 12, ... replicated 2x2.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_16x16, 0, 0, 0), 10);
    // Here the coefficients start from the DC value 10, so the 8x8 base runs 11 to 74; (1,1)
    // shares the 2x2 block of (0,0) and takes 11, because only (0,0) is replaced by the DC.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_16x16, 0, 1, 1), 11);
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_16x16, 0, 0, 2), 12);
    // 10 + 64 = 74 in the last base position, replicated to the last 2x2 block.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_16x16, 0, 15, 15), 74);
    // 16x16 intra Cb copies matrix 0 with its DC; 32x32 Cb takes 16x16 Cb.
    EXPECT_EQ(list.dcValue(SCALING_LIST_16x16, 1), 10);
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_16x16, 1, 0, 2), 12);
    EXPECT_EQ(list.dcValue(SCALING_LIST_32x32, 1), 10);
    // 32x32 replicates each base entry over a 4x4 block, so (0,4) maps to the second base entry,
    // 12.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_32x32, 1, 0, 4), 12);
    // 32x32 inter luma refers three ids back, to intra luma's default.
    EXPECT_EQ(list.refMatrixId(SCALING_LIST_32x32, 3), 0u);
    // 115 and 16 are the last entry of the standard's default intra 8x8 list and its default DC.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_32x32, 3, 31, 31), 115);
    EXPECT_EQ(list.dcValue(SCALING_LIST_32x32, 3), 16);
    // 8x8 inter Cr: default inter list.
    EXPECT_EQ(list.scalingFactor(SCALING_LIST_8x8, 5, 7, 7), 91);
}

TEST(SpsFixture, VuiWithHrdRecordsEveryPresentRow)
{
    SpsFixture fixture;
    fixture.vui = [](BitWriter& w) {
        // aspect_ratio_idc 255 signals an explicit SAR, so a 16-bit width and a 16-bit height
        // follow.
        w.flag(true).u(255, 8).u(4, 16).u(3, 16); // aspect ratio with SAR
        w.flag(false); // overscan
        w.flag(true).u(5, 3).flag(false).flag(false); // video signal type, no colour description
        w.flag(false).flag(false).flag(false).flag(
            false); // chroma loc, neutral chroma, field seq, frame field
        // The offsets coded as 1, 2, 3, 4 (left, right, top, bottom) are stored doubled: left 1
        // becomes 2 and bottom 4 becomes 8.
        w.flag(true).ue(1).ue(2).ue(3).ue(4); // default display window
        // The 32-bit value has its top bit set, which checks that it reaches both the struct and
        // the record without change.
        w.flag(true).u(0x80000000u, 32).u(50, 32).flag(false); // timing, no POC proportionality
        w.flag(true); // HRD parameters
        w.flag(true).flag(true).flag(false); // NAL and VCL, no sub-picture parameters
        // bit_rate_scale, cpb_size_scale and the three delay lengths minus one: 23, 22 and 21.
        w.u(1, 4).u(2, 4).u(23, 5).u(22, 5).u(21, 5);
        // Because fixed_pic_rate_general_flag is set, fixed_pic_rate_within_cvs_flag is not coded
        // and is taken as set, so the duration follows directly.
        w.flag(true).ue(0); // fixed rate: duration
        w.ue(1); // cpb_cnt_minus1 (low delay not coded)
        // Two CPBs each for NAL (kind 0) and VCL (kind 1); the bit rate is 100 * kind + 10 * k, so
        // NAL CPB 1 gets 10 and VCL CPB 1 gets 110, and only CPB 1 is CBR.
        for (int kind = 0; kind < 2; kind++)
            for (int k = 0; k < 2; k++)
                w.ue(uint32_t(100 * kind + 10 * k)).ue(7).flag(k == 1);
        w.flag(false); // bitstream restriction
    };
    const auto parsed = parseSpsPayload(fixture.write());
    ASSERT_TRUE(parsed.exactEnd);
    const TComSPS& sps = *parsed.object;
    const TComVUI& vui = sps.vuiParameters;

    EXPECT_EQ(vui.sarWidth, 4);
    EXPECT_EQ(vui.sarHeight, 3);
    EXPECT_EQ(vui.defaultDisplayWindow.leftOffset, 2);
    EXPECT_EQ(vui.defaultDisplayWindow.bottomOffset, 8);
    EXPECT_EQ(vui.timingInfo.numUnitsInTick, 0x80000000u);
    EXPECT_EQ(sps.record.value(size_t(findRow(sps.record, "_vui_num_units_in_tick"))), 0x80000000u);
    const TComHRD& hrd = vui.hrdParameters;
    EXPECT_TRUE(hrd.vclHrdParametersPresentFlag);
    EXPECT_EQ(hrd.initialCpbRemovalDelayLengthMinus1, 23u);
    EXPECT_TRUE(hrd.subLayers[0].fixedPicRateWithinCvsFlag);
    EXPECT_EQ(hrd.subLayers[0].cpbCntMinus1, 1u);
    EXPECT_EQ(hrd.subLayers[0].bitRateValueMinus1[1][HRD_NAL], 10u);
    EXPECT_EQ(hrd.subLayers[0].bitRateValueMinus1[1][HRD_VCL], 110u);
    EXPECT_TRUE(hrd.subLayers[0].cbrFlag[1][HRD_VCL]);
    EXPECT_FALSE(hrd.subLayers[0].cbrFlag[0][HRD_VCL]);

    EXPECT_EQ(rowNamesFrom(sps.record, "parseVUI()", 5),
        (Names { "parseVUI()", "_aspect_ratio_info_present_flag", "_aspect_ratio_idc", "_sar_width",
            "_sar_height" }));
    // Asking for 16 rows stops after the value rows of the first NAL CPB.
    EXPECT_EQ(rowNamesFrom(sps.record, "_vui_poc_proportional_to_timing_flag", 16),
        (Names { "_vui_poc_proportional_to_timing_flag", "_vui_hrd_parameters_present_flag",
            "parseHrdParametersSPS()", "_nal_hrd_parameters_present_flag", "_vcl_hrd_parameters_present_flag",
            "_sub_pic_hrd_params_present_flag", "_bit_rate_scale", "_cpb_size_scale",
            "_initial_cpb_removal_delay_length_minus1", "_au_cpb_removal_delay_length_minus1",
            "_dpb_output_delay_length_minus1", "_fixed_pic_rate_general_flag",
            "_elemental_duration_in_tc_minus1", "_cpb_cnt_minus1", "_bit_rate_value_minus1",
            "_cpb_size_value_minus1" }));
    // There is one cbr_flag per CPB per kind, so 2 x 2 rows.
    EXPECT_EQ(countRows(sps.record, "_cbr_flag"), 4);
    EXPECT_EQ(findRow(sps.record, "_fixed_pic_rate_within_cvs_flag"), -1);
    EXPECT_EQ(findRow(sps.record, "_low_delay_hrd_flag"), -1);
    // With bitstream_restriction_flag 0 the VUI ends, and the SPS goes on with its extension flag.
    EXPECT_EQ(sps.record.name(size_t(findRow(sps.record, "_bitstream_restriction_flag")) + 1),
        "sps_extension_present_flag");
}

TEST(SpsFixture, ExtensionFlags)
{
    const Names rangeRows = { "sps_extension_present_flag", "transform_skip_rotation_enabled_flag",
        "transform_skip_context_enabled_flag", "implicit_rdpcm_enabled_flag", "explicit_rdpcm_enabled_flag",
        "extended_precision_processing_flag", "intra_smoothing_disabled_flag",
        "high_precision_offsets_enabled_flag", "persistent_rice_adaptation_enabled_flag",
        "cabac_bypass_alignment_enabled_flag" };
    {
        SCOPED_TRACE("range extension only");
        SpsFixture fixture;
        fixture.extension = [](BitWriter& w) {
            // The eight bits are the per-extension presence flags, and 0x80 sets only the first,
            // the range extension; the nine range flags then alternate, starting from 1.
            w.u(0x80, 8);
            w.u(0b101010101, 9);
        };
        const auto parsed = parseSpsPayload(fixture.write());
        ASSERT_TRUE(parsed.exactEnd);
        const TComSPS& sps = *parsed.object;
        // Asking for 20 rows returns these ten, so the presence bits leave no rows and nothing
        // follows the range flags.
        EXPECT_EQ(rowNamesFrom(sps.record, "sps_extension_present_flag", 20), rangeRows);
        const SpsRangeExtension& ext = sps.rangeExtension;
        EXPECT_TRUE(ext.transformSkipRotationEnabledFlag);
        EXPECT_FALSE(ext.transformSkipContextEnabledFlag);
        // The implicit and explicit RDPCM flags share one array, indexed by signalling kind.
        EXPECT_TRUE(ext.rdpcmEnabledFlag[RDPCM_SIGNAL_IMPLICIT]);
        EXPECT_FALSE(ext.rdpcmEnabledFlag[RDPCM_SIGNAL_EXPLICIT]);
        EXPECT_TRUE(ext.extendedPrecisionProcessingFlag);
        EXPECT_TRUE(ext.cabacBypassAlignmentEnabledFlag);
    }
    {
        SCOPED_TRACE("other extension with data");
        SpsFixture fixture;
        fixture.extension = [](BitWriter& w) {
            // 0x01 sets only the last presence field, so no range rows are read and the three
            // remaining bits become one sps_extension_data_flag row each.
            w.u(0x01, 8);
            w.u(0b101, 3);
        };
        const auto parsed = parseSpsPayload(fixture.write());
        ASSERT_TRUE(parsed.exactEnd);
        const SyntaxRecord& record = parsed.object->record;
        EXPECT_EQ(findRow(record, "transform_skip_rotation_enabled_flag"), -1);
        EXPECT_EQ(countRows(record, "sps_extension_data_flag"), 3);
        EXPECT_EQ(record.name(record.size() - 1), "sps_extension_data_flag");
    }
}

TEST(SpsFixture, RangeExtensionConstraintsFollowProfileOrCompatibility)
{
    struct Case {
        int profileIdc;
        uint32_t compatibility;
        bool rangeRows;
        int bitDepthConstraint;
    };
    const Case cases[] = {
        { 1, 1u << 1, false, 8 },
        { 2, 1u << 2, false, 10 },
        { 1, (1u << 1) | (1u << 4), true, 16 }, // compatibility flag 4 alone brings the constraint rows
        { 4, 1u << 4, true, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profileIdc);
        BitWriter w;
        // sps_video_parameter_set_id, sps_max_sub_layers_minus1 0 and sps_temporal_id_nesting_flag
        // fill one byte, which readBits(8) skips so that parsing starts at the profile.
        w.u(0, 4).u(0, 3).flag(true);
        writeProfileTierLevel(w, 0, c.profileIdc, c.compatibility);
        TComInputBitstream bitstream = w.bitstream();
        TDecCavlc cavlc;
        cavlc.setBitstream(&bitstream);
        ProfileLevelSet ptl;
        SyntaxRecord record;
        bitstream.readBits(8);
        cavlc.parseProfileTierLevel(&ptl, true, 0, &record, true);
        // When profile_idc is 4 or compatibility flag 4 is set, the constraint flag rows replace
        // the reserved row for bits [32..42].
        EXPECT_EQ(findRow(record, "_general_max_12bit_constraint_flag") >= 0, c.rangeRows);
        EXPECT_EQ(findRow(record, "_general_reserved_zero_43bits[32..42]") < 0, c.rangeRows);
        EXPECT_EQ(ptl.general.bitDepthConstraint, c.bitDepthConstraint);
        // Per the cases, chromaFormatConstraint is 3 when the constraint rows are present and 1
        // when they are not.
        EXPECT_EQ(ptl.general.chromaFormatConstraint, c.rangeRows ? 3 : 1);
        // With no sub-layers, the record ends with the inbld row and then a row holding the same
        // 93 that the first test reads as general.levelIdc.
        EXPECT_EQ(record.name(record.size() - 2), "_general_inbld_flag");
        EXPECT_EQ(record.value(record.size() - 1), 93u);
    }
}
