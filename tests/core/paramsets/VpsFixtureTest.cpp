// VPS with sub-layers, layer sets, timing and HRD parameters.

#include <gtest/gtest.h>

#include "Fixtures.h"

using Names = std::vector<std::string>;

namespace {

// Builds a VPS payload with maxSubLayersMinus1 + 1 sub-layers and two layer sets; when timing is
// set it adds timing info and one NAL-only HRD set that applies to layer set 1.
std::vector<uint8_t> writeVps(int maxSubLayersMinus1, bool timing)
{
    BitWriter w;
    // vps id 3, the two base layer flags, zero extra layers, the sub-layer count, no temporal
    // nesting, and 16 reserved one bits.
    w.u(3, 4).flag(true).flag(true).u(0, 6).u(uint32_t(maxSubLayersMinus1), 3).flag(false).u(0xFFFF, 16);
    writeProfileTierLevel(w, maxSubLayersMinus1);
    w.flag(true);
    for (int i = 0; i <= maxSubLayersMinus1; i++)
        w.ue(uint32_t(2 + i)).ue(uint32_t(i)).ue(0);
    w.u(1, 6); // vps_max_layer_id
    w.ue(1); // two layer sets
    // layer_id_included_flag for layer ids 0 and 1 of layer set 1, since vps_max_layer_id is 1.
    w.flag(true).flag(false);
    w.flag(timing);
    if (timing) {
        // num_units_in_tick 1001, time_scale 60000, POC proportional, and
        // num_ticks_poc_diff_one_minus1 4.
        w.u(1001, 32).u(60000, 32).flag(true).ue(4);
        w.ue(1); // one HRD parameter set
        // cprms_present_flag is not coded for entry 0 and is taken as set.
        w.ue(1); // hrd_layer_set_idx[0]
        // hrd_parameters(1, maxSubLayersMinus1): NAL only, one CPB per sub-layer.
        w.flag(true).flag(false).flag(false);
        w.u(3, 4).u(5, 4).u(23, 5).u(23, 5).u(23, 5);
        for (int i = 0; i <= maxSubLayersMinus1; i++) {
            // Since both fixed-rate flags are clear, low_delay_hrd_flag is coded, and because it
            // is 0, cpb_cnt_minus1 follows.
            w.flag(false).flag(false).flag(false); // not fixed, not low delay
            w.ue(0); // one CPB
            // The bit rate of sub-layer i is 1000 + i, so sub-layer 2 has 1002.
            w.ue(uint32_t(1000 + i)).ue(2000).flag(true);
        }
    }
    w.flag(false); // vps_extension_flag
    w.trailingBits();
    return w.bytes();
}

} // namespace

TEST(VpsFixture, ThreeSubLayersWithTimingAndHrd)
{
    const auto parsed = parseVpsPayload(writeVps(2, true));
    ASSERT_TRUE(parsed.withinModel);
    ASSERT_TRUE(parsed.exactEnd);
    const TComVPS& vps = *parsed.object;
    const SyntaxRecord& record = vps.record;

    EXPECT_EQ(vps.vpsId, 3);
    EXPECT_EQ(vps.maxTLayers, 3u);
    EXPECT_EQ(vps.maxDecPicBuffering[2], 5u);
    EXPECT_EQ(vps.numReorderPics[2], 2u);
    EXPECT_EQ(vps.numOpSets, 2u);
    EXPECT_TRUE(vps.layerIdIncludedFlag[1][0]);
    EXPECT_EQ(vps.timingInfo.timeScale, 60000u);
    EXPECT_EQ(vps.timingInfo.numTicksPocDiffOneMinus1, 4);
    ASSERT_EQ(vps.hrdParameters.size(), 1u);
    EXPECT_TRUE(vps.cprmsPresentFlag[0]);
    EXPECT_EQ(vps.hrdOpSetIdx[0], 1u);
    EXPECT_EQ(vps.hrdParameters[0].cpbSizeScale, 5u);
    EXPECT_EQ(vps.hrdParameters[0].subLayers[2].bitRateValueMinus1[0][HRD_NAL], 1002u);
    EXPECT_TRUE(vps.hrdParameters[0].subLayers[2].cbrFlag[0][HRD_NAL]);

    // Unlike the SPS rows, the VPS profile rows index each reserved slot, [2] to [7] for three
    // sub-layers.
    EXPECT_EQ(rowNamesFrom(record, "_sub_layer_profile_present_flag[0]", 12),
        (Names { "_sub_layer_profile_present_flag[0]", "_sub_layer_level_present_flag[0]",
            "_sub_layer_profile_present_flag[1]", "_sub_layer_level_present_flag[1]",
            "_reserved_zero_2bits[2]", "_reserved_zero_2bits[3]", "_reserved_zero_2bits[4]",
            "_reserved_zero_2bits[5]", "_reserved_zero_2bits[6]", "_reserved_zero_2bits[7]",
            "_sub_layer_level_idc[0]", "_sub_layer_level_idc[1]" }));
    EXPECT_EQ(rowNamesFrom(record, "vps_max_layer_id", 4),
        (Names { "vps_max_layer_id", "vps_num_layer_sets_minus1", "layer_id_included_flag[1][0]",
            "layer_id_included_flag[1][1]" }));
    // The ordering rows alternate per sub-layer, so reorder [2] directly follows buffering [2].
    EXPECT_EQ(findRow(record, "vps_max_num_reorder_pics[2]"),
        findRow(record, "vps_max_dec_pic_buffering_minus1[2]") + 1);
    // HRD elements of the VPS leave no rows; no cprms row for entry 0.
    EXPECT_EQ(rowNamesFrom(record, "vps_num_hrd_parameters", 3),
        (Names { "vps_num_hrd_parameters", "hrd_layer_set_idx[0]", "vps_extension_flag" }));
    EXPECT_EQ(record.name(record.size() - 1), "vps_extension_flag");
}

// Parsing a short VPS after a long one checks that the second record starts empty and does not
// append to the first.
TEST(VpsFixture, EachVpsHoldsTheRowsOfItsOwnParse)
{
    const auto withTiming = parseVpsPayload(writeVps(2, true));
    const auto plain = parseVpsPayload(writeVps(0, false));
    ASSERT_TRUE(plain.exactEnd);
    const size_t longRecord = withTiming.object->record.size();
    EXPECT_EQ(withTiming.object->record.name(longRecord - 1), "vps_extension_flag");
    const SyntaxRecord& record = plain.object->record;
    EXPECT_LT(record.size(), longRecord);
    EXPECT_EQ(record.name(0), "vps_video_parameter_set_id");
    EXPECT_EQ(countRows(record, "vps_video_parameter_set_id"), 1);
    // The timing flag and the extension flag are the last two rows.
    EXPECT_EQ(findRow(record, "vps_timing_info_present_flag") + 2, int(record.size()));
    // With one sub-layer the profile has no sub-layer part, so it has no reserved rows.
    EXPECT_EQ(findRow(record, "_reserved_zero_2bits[7]"), -1);
}
