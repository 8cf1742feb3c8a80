// Slice segment headers built bit by bit: recorded rows, stored and derived values.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SliceHeaderFixture.h"

namespace slicetest {
namespace {

using Names = std::vector<std::string>;

// NAL unit type values from HEVC that these tests use.
constexpr uint32_t TRAIL_R = 1, BLA_W_LP = 16, IDR_W_RADL = 19, CRA = 21;

class SliceHeader : public SliceHeaderFixture { };

TEST_F(SliceHeader, IdrSliceReadsNoPocOrReferenceRows)
{
    sps.useSAO = true;
    sps.spsTemporalMvpEnabledFlag = true;
    sps.longTermRefsPresent = true;
    pps.picInitQPMinus26 = 2;
    // A stale row and a stale set count show that parsing clears what an earlier header left
    // behind.
    slice.record.append("stale", 1);
    slice.localRPS.numberOfPictures = 2;

    HeaderBits bits;
    // first_slice_segment_in_pic 1, no_output_of_prior_pics 1, PPS 0, slice type 2 (I), SAO luma 1
    // and chroma 0, then slice_qp_delta -1. An IDR reads no POC, set or temporal MVP rows.
    bits.flag(1).flag(1).ue(0).ue(2).flag(1).flag(0).se(-1).align();
    // A nonzero previous POC shows that an IDR's POC is 0 regardless.
    ASSERT_TRUE(parse(IDR_W_RADL, bits, 37));

    EXPECT_EQ(rowNames(slice.record),
        (Names { "first_slice_segment_in_pic_flag", "no_output_of_prior_pics_flag",
            "slice_pic_parameter_set_id", "slice_type", "slice_sao_luma_flag", "slice_sao_chroma_flag",
            "slice_qp_delta" }));
    // Signed values are recorded as 32-bit patterns, so -1 shows as all ones.
    EXPECT_EQ(rowValue(slice.record, "slice_qp_delta"), 0xFFFFFFFFu);
    // 26 + init_qp_minus26 (2) + delta (-1) = 27.
    EXPECT_EQ(slice.sliceQp, 27);
    EXPECT_EQ(slice.poc, 0);
    EXPECT_EQ(slice.localRPS.numberOfPictures, 0);
    EXPECT_TRUE(slice.noOutputOfPriorPicsFlag);
    EXPECT_TRUE(slice.isIntra());
    EXPECT_FALSE(slice.enableTMVPFlag);
    EXPECT_TRUE(slice.saoEnabled[0]);
    EXPECT_FALSE(slice.saoEnabled[1]);
    // There are 7 × 4 CTUs, so a segment covering the whole picture ends at address 28.
    EXPECT_EQ(slice.addresses.sliceSegmentEnd, 28u);
    EXPECT_EQ(slice.addresses.sliceEnd, 28u);
    EXPECT_NE(slice.sps, nullptr);
    EXPECT_NE(slice.pps, nullptr);
}

TEST_F(SliceHeader, IndependentPSliceWithEveryOptionalRowKeepsTheirOrder)
{
    sps.useSAO = true;
    sps.spsTemporalMvpEnabledFlag = true;
    sps.longTermRefsPresent = true;
    setSpsSets({ { -1, -2 } });
    pps.numExtraSliceHeaderBits = 1;
    pps.outputFlagPresentFlag = true;
    pps.listsModificationPresentFlag = true;
    pps.cabacInitPresentFlag = true;
    pps.sliceChromaQpFlag = true;
    pps.rangeExtension.setChromaQpOffsetListEntry(1, 1, 1);
    pps.deblockingFilterControlPresentFlag = pps.deblockingFilterOverrideEnabledFlag = true;
    pps.loopFilterAcrossSlicesEnabledFlag = true;
    pps.tilesEnabledFlag = true;
    pps.sliceHeaderExtensionPresentFlag = true;

    HeaderBits bits;
    // PPS 0, one reserved flag, slice type 1 (P), pic_output_flag 0 and POC LSB 9. Then SPS set 0
    // with no index bits (there is one set), no long-term pictures, temporal MVP on, SAO luma on
    // and chroma off.
    bits.flag(1).ue(0).flag(1).ue(1).flag(0).u(8, 9).flag(1).ue(0).flag(1).flag(1).flag(0);
    // Override with 2 active list-0 references, then list modification with two 1-bit entries
    // (NumPicTotalCurr is 2). Then cabac_init 1, collocated_ref_idx 1, five_minus_max 2, qp delta
    // 3, Cb -2, Cr 4, chroma offsets on, no deblocking override, and across slices on.
    bits.flag(1).ue(1).flag(1).u(1, 1).u(1, 0).flag(1).ue(1).ue(2).se(3).se(-2).se(4).flag(1).flag(0).flag(1);
    // No entry points, then a one-byte header extension holding 0xAB.
    bits.ue(0).ue(1).u(8, 0xAB).align();
    ASSERT_TRUE(parse(TRAIL_R, bits));

    EXPECT_EQ(rowNames(slice.record),
        (Names { "first_slice_segment_in_pic_flag", "slice_pic_parameter_set_id", "slice_reserved_flag[0]",
            "slice_type", "pic_output_flag", "slice_pic_order_cnt_lsb", "short_term_ref_pic_set_sps_flag",
            "num_long_term_pics", "slice_temporal_mvp_enabled_flag", "slice_sao_luma_flag",
            "slice_sao_chroma_flag", "num_ref_idx_active_override_flag", "num_ref_idx_l0_active_minus1",
            "ref_pic_list_modification_flag_l0", "list_entry_l0", "list_entry_l0", "cabac_init_flag",
            "collocated_ref_idx", "five_minus_max_num_merge_cand", "slice_qp_delta", "slice_cb_qp_offset",
            "slice_cr_qp_offset", "cu_chroma_qp_offset_enabled_flag", "deblocking_filter_override_flag",
            "slice_loop_filter_across_slices_enabled_flag", "num_entry_point_offsets",
            "slice_segment_header_extension_length", "slice_segment_header_extension_data_byte" }));
    EXPECT_EQ(rowValue(slice.record, "slice_segment_header_extension_data_byte"), 0xABu);
    EXPECT_FALSE(slice.picOutputFlag);
    EXPECT_EQ(slice.poc, 9);
    EXPECT_TRUE(slice.enableTMVPFlag);
    EXPECT_TRUE(slice.saoEnabled[0]);
    EXPECT_FALSE(slice.saoEnabled[1]);
    EXPECT_EQ(slice.numRefIdx[0], 2);
    EXPECT_EQ(slice.numRefIdx[1], 0);
    EXPECT_EQ(slice.refPicListModification.refPicSetIdx[0][0], 1u);
    EXPECT_EQ(slice.refPicListModification.refPicSetIdx[0][1], 0u);
    EXPECT_TRUE(slice.cabacInitFlag);
    // A P slice has no collocated_from_l0 row, so it defaults to list 0.
    EXPECT_TRUE(slice.colFromL0Flag);
    EXPECT_EQ(slice.colRefIdx, 1u);
    // 5 - 2 = 3 merge candidates, and the QP below is 26 + 3.
    EXPECT_EQ(slice.maxNumMergeCand, 3);
    EXPECT_EQ(slice.sliceQp, 29);
    EXPECT_EQ(slice.sliceChromaQpDelta[0], -2);
    EXPECT_EQ(slice.sliceChromaQpDelta[1], 4);
    EXPECT_TRUE(slice.cuChromaQpOffsetEnabledFlag);
    EXPECT_TRUE(slice.loopFilterAcrossSlicesEnabledFlag);
    EXPECT_TRUE(slice.substreamSizes.empty());
}

TEST_F(SliceHeader, DependentSegmentReadsOnlyItsOwnRowsAndKeepsInheritedValues)
{
    // With wavefronts, a dependent segment also reads entry points.
    pps.dependentSliceSegmentsEnabledFlag = true;
    pps.entropyCodingSyncEnabledFlag = true;
    TComSlice previous;
    previous.poc = 5;
    previous.sliceType = P_SLICE;
    previous.sliceQp = 30;
    previous.numRefIdx[REF_PIC_LIST_0] = 2;
    previous.record.append("previous row", 1);
    // This is how the corpus walk inherits values: initSlice, then copySliceInfo. The record is
    // not carried over.
    slice.initSlice();
    slice.copySliceInfo(previous);
    EXPECT_EQ(slice.record.size(), 0u);

    HeaderBits bits;
    // first_slice 0, PPS 0, dependent flag 1, then a 5-bit address (for 28 CTUs) of 7. One entry
    // point follows, offset_len_minus1 3 gives 4-bit offsets, and offset_minus1 9 gives a first
    // substream of 10 bytes.
    bits.flag(0).ue(0).flag(1).u(5, 7).ue(1).ue(3).u(4, 9).align();
    // The 20 data bytes hold both substreams.
    ASSERT_TRUE(parse(TRAIL_R, bits, 0, std::vector<uint8_t>(20, 0xFF)));

    EXPECT_EQ(rowNames(slice.record),
        (Names { "first_slice_segment_in_pic_flag", "slice_pic_parameter_set_id",
            "dependent_slice_segment_flag", "slice_segment_address", "num_entry_point_offsets",
            "offset_len_minus1", "entry_point_offset_minus1" }));
    EXPECT_TRUE(slice.dependentSliceSegmentFlag);
    EXPECT_EQ(slice.addresses.sliceSegmentStart, 7u);
    EXPECT_EQ(slice.addresses.sliceSegmentEnd, 28u);
    // Values absent from a dependent header keep what the previous segment gave.
    EXPECT_EQ(slice.poc, 5);
    EXPECT_EQ(slice.sliceType, P_SLICE);
    EXPECT_EQ(slice.sliceQp, 30);
    EXPECT_EQ(slice.numRefIdx[REF_PIC_LIST_0], 2);
    EXPECT_EQ(slice.substreamSizes, (std::vector<uint32_t> { 10 }));
}

TEST_F(SliceHeader, ShortTermSetIndexIsReadWithCeilLog2OfTheSpsSetCount)
{
    struct Case {
        int sets;
        uint32_t idx;
        uint32_t bits;
    };
    // Index bits are ceil(log2(sets)): 1 set takes 0 bits, 2 sets take 1, 3 and 4 sets take 2, and
    // 5 sets take 3.
    for (const Case& c :
        { Case { 1, 0, 0 }, Case { 2, 1, 1 }, Case { 3, 2, 2 }, Case { 4, 3, 2 }, Case { 5, 4, 3 } }) {
        std::vector<std::vector<int>> sets;
        for (int k = 0; k < c.sets; k++)
            sets.push_back({ -(k + 1) });
        setSpsSets(sets);

        HeaderBits bits;
        bits.flag(1).flag(0).ue(0).ue(2).u(8, 4).flag(1);
        if (c.bits)
            bits.u(c.bits, c.idx);
        bits.se(0).align();
        ASSERT_TRUE(parse(CRA, bits)) << c.sets;

        Names expected { "first_slice_segment_in_pic_flag", "no_output_of_prior_pics_flag",
            "slice_pic_parameter_set_id", "slice_type", "slice_pic_order_cnt_lsb",
            "short_term_ref_pic_set_sps_flag" };
        if (c.bits)
            expected.push_back("short_term_ref_pic_set_idx");
        expected.push_back("slice_qp_delta");
        EXPECT_EQ(rowNames(slice.record), expected) << c.sets << " sets";
        EXPECT_EQ(slice.shortTermRefPicSetIdx, c.idx) << c.sets << " sets";
        EXPECT_EQ(slice.localRPS.numberOfPictures, 1) << c.sets << " sets";
        EXPECT_EQ(slice.localRPS.deltaPOC[0], -int(c.idx) - 1) << c.sets << " sets";
        EXPECT_EQ(slice.poc, 4);
    }
}

TEST_F(SliceHeader, PocFollowsThePreviousTemporalIdZeroPicture)
{
    struct Case {
        const char* name;
        uint32_t nalUnitType;
        uint32_t bitsForPoc;
        int32_t prevTid0Poc;
        uint32_t lsb;
        int32_t poc;
    };
    // prevTid0Poc is split into MSB and LSB. An LSB that falls back by half the range or more adds
    // the range to the MSB, and one that rises by more than half subtracts it. Prev 250 with LSB
    // 3: 247 ≥ 128, so the MSB is 256 and the POC 259. Prev 259 (MSB 256, LSB 3) with LSB 250: 247
    // > 128, so the MSB is 0. A rise of exactly 128 keeps the MSB. 4 bits: prev 15 with LSB 1
    // gives MSB 16 and POC 17. Prev -3 has LSB 253 and MSB -256, so LSB 254 gives -2. BLA uses MSB
    // 0.
    const Case cases[] = {
        { "same MSB", TRAIL_R, 8, 0, 5, 5 },
        { "LSB wrapped forward", TRAIL_R, 8, 250, 3, 259 },
        { "LSB wrapped back", TRAIL_R, 8, 259, 250, 250 },
        { "half range stays", TRAIL_R, 8, 0, 128, 128 },
        { "4-bit LSB", TRAIL_R, 4, 15, 1, 17 },
        { "negative previous POC", TRAIL_R, 8, -3, 254, -2 },
        { "BLA has no MSB", BLA_W_LP, 8, 1000, 40, 40 },
    };
    for (const Case& c : cases) {
        sps.bitsForPOC = c.bitsForPoc;
        HeaderBits bits;
        bits.flag(1);
        // IRAP types read no_output_of_prior_pics_flag.
        if (c.nalUnitType >= 16)
            bits.flag(0);
        // PPS 0, slice type 2, the POC LSB, SPS set flag 1, then qp delta 0.
        bits.ue(0).ue(2).u(c.bitsForPoc, c.lsb).flag(1).se(0).align();
        ASSERT_TRUE(parse(c.nalUnitType, bits, c.prevTid0Poc)) << c.name;
        EXPECT_EQ(slice.poc, c.poc) << c.name;
        // A BLA picture keeps no reference picture set.
        EXPECT_EQ(slice.localRPS.numberOfPictures, c.nalUnitType == BLA_W_LP ? 0 : 1) << c.name;
    }
}

TEST_F(SliceHeader, ExplicitSetRowsStandBetweenTheSetFlagAndTheNextHeaderRow)
{
    // No override follows, so list 0 takes this default of 2.
    pps.numRefIdxL0DefaultActive = 2;
    HeaderBits bits;
    // A P slice with POC LSB 10 and SPS set flag 0, so an explicit set follows.
    bits.flag(1).ue(0).ue(1).u(8, 10).flag(0);
    // Inter prediction flag 0, then 2 negative and 1 positive pictures. delta_poc_s0_minus1 values
    // 0 and 1 give -1, then -1 - 2 = -3, and delta_poc_s1_minus1 1 gives +2. The used flags are 1,
    // 0 and 1.
    bits.flag(0).ue(2).ue(1).ue(0).flag(1).ue(1).flag(0).ue(1).flag(1); // the set
    // Override 0, five_minus_max 0, then qp delta 0.
    bits.flag(0).ue(0).se(0).align();
    ASSERT_TRUE(parse(TRAIL_R, bits));

    EXPECT_EQ(rowNames(slice.record),
        (Names { "first_slice_segment_in_pic_flag", "slice_pic_parameter_set_id", "slice_type",
            "slice_pic_order_cnt_lsb", "short_term_ref_pic_set_sps_flag",
            "_inter_ref_pic_set_prediction_flag", "_num_negative_pics", "_num_positive_pics",
            "_delta_poc_s0_minus1[0]", "_used_by_curr_pic_s0_flag[0]", "_delta_poc_s0_minus1[1]",
            "_used_by_curr_pic_s0_flag[1]", "_delta_poc_s1_minus1[2]", "_used_by_curr_pic_s1_flag[2]",
            "num_ref_idx_active_override_flag", "five_minus_max_num_merge_cand", "slice_qp_delta" }));
    const TComReferencePictureSet& rps = slice.localRPS;
    ASSERT_EQ(rps.numberOfPictures, 3);
    EXPECT_EQ((std::vector<int> { rps.deltaPOC[0], rps.deltaPOC[1], rps.deltaPOC[2] }),
        (std::vector<int> { -1, -3, 2 }));
    EXPECT_EQ((std::vector<bool> { rps.used[0], rps.used[1], rps.used[2] }),
        (std::vector<bool> { true, false, true }));
    // Two of the three pictures are used by the current picture.
    EXPECT_EQ(slice.numPicTotalCurr, 2);
    EXPECT_EQ(slice.numRefIdx[REF_PIC_LIST_0], 2);
    EXPECT_EQ(slice.numRefIdx[REF_PIC_LIST_1], 0);
    EXPECT_EQ(slice.poc, 10);
    // The set's rows belong to the slice only.
    EXPECT_EQ(manager->findSequenceParameterSet(0)->record.size(), 0u);
}

// A B slice with 2 + 1 active references and weighted bi-prediction:
// luma denominator 6, chroma 5.
HeaderBits weightedBSlice()
{
    HeaderBits bits;
    // PPS 0, slice type 0 (B), POC LSB 8, then SPS set flag 1.
    bits.flag(1).ue(0).ue(0).u(8, 8).flag(1);
    bits.flag(1).ue(1).ue(0); // 2 + 1 active references
    bits.flag(0); // mvd_l1_zero_flag
    // Luma denominator 6, and chroma 6 - 1 = 5.
    bits.ue(6).se(-1);
    bits.flag(1).flag(0).flag(0).flag(1); // list 0: luma flags, chroma flags
    bits.se(3).se(-2); // list 0, ref 0: luma
    bits.se(-4).se(10).se(0).se(-300); // list 0, ref 1: Cb, Cr
    bits.flag(1).flag(1); // list 1: luma flag, chroma flag
    // List 1, ref 0: luma delta 0 with offset 5, Cb delta 1 with delta offset 0, and Cr delta -1
    // with delta offset 2.
    bits.se(0).se(5).se(1).se(0).se(-1).se(2);
    // five_minus_max 1 gives 4 merge candidates, then qp delta 0.
    bits.ue(1).se(0).align();
    return bits;
}

TEST_F(SliceHeader, WeightedBiPredictionRowsComeListByList)
{
    pps.useWPBiPred = true;
    // Two negative pictures and one positive picture are used, so NumPicTotalCurr is 3.
    setSpsSets({ { -1, -2, 1 } });
    ASSERT_TRUE(parse(TRAIL_R, weightedBSlice()));

    EXPECT_EQ(rowNames(slice.record),
        (Names { "first_slice_segment_in_pic_flag", "slice_pic_parameter_set_id", "slice_type",
            "slice_pic_order_cnt_lsb", "short_term_ref_pic_set_sps_flag", "num_ref_idx_active_override_flag",
            "num_ref_idx_l0_active_minus1", "num_ref_idx_l1_active_minus1", "mvd_l1_zero_flag",
            "luma_log2_weight_denom", "delta_chroma_log2_weight_denom", "luma_weight_l0_flag[i]",
            "luma_weight_l0_flag[i]", "chroma_weight_l0_flag[i]", "chroma_weight_l0_flag[i]",
            "delta_luma_weight_l0[i]", "luma_offset_l0[i]", "delta_chroma_weight_l0[i]",
            "delta_chroma_offset_l0[i]", "delta_chroma_weight_l0[i]", "delta_chroma_offset_l0[i]",
            "luma_weight_l1_flag[i]", "chroma_weight_l1_flag[i]", "delta_luma_weight_l1[i]",
            "luma_offset_l1[i]", "delta_chroma_weight_l1[i]", "delta_chroma_offset_l1[i]",
            "delta_chroma_weight_l1[i]", "delta_chroma_offset_l1[i]", "five_minus_max_num_merge_cand",
            "slice_qp_delta" }));
    EXPECT_EQ(slice.maxNumMergeCand, 4);

    struct Expected {
        int list, ref, comp;
        bool present;
        int weight, offset, shift, round;
    };
    // Luma weight is 64 + delta, giving 67; chroma weight is 32 + delta. Chroma offset is
    // clip(-128, 127, 128 + delta - (128 × weight >> 5)). Cb 28 gives 138 - 112 = 26, and Cr 32
    // with -300 clips to -128. In list 1, Cb 33 gives 128 - 132 = -4 and Cr 31 gives 130 - 124 =
    // 6. round is half of 1 << shift, and absent entries get weight 1 << shift and offset 0.
    const Expected table[] = {
        { 0, 0, 0, true, 67, -2, 6, 32 },
        { 0, 0, 1, false, 32, 0, 5, 16 },
        { 0, 0, 2, false, 32, 0, 5, 16 },
        { 0, 1, 0, false, 64, 0, 6, 32 },
        { 0, 1, 1, true, 28, 26, 5, 16 },
        { 0, 1, 2, true, 32, -128, 5, 16 },
        { 1, 0, 0, true, 64, 5, 6, 32 },
        { 1, 0, 1, true, 33, -4, 5, 16 },
        { 1, 0, 2, true, 31, 6, 5, 16 },
    };
    for (const Expected& e : table) {
        const WeightEntry& w = slice.weightPredTable[e.list][e.ref][e.comp];
        const std::string where = "list " + std::to_string(e.list) + " ref " + std::to_string(e.ref)
            + " comp " + std::to_string(e.comp);
        EXPECT_EQ(w.present, e.present) << where;
        EXPECT_EQ(w.weight, e.weight) << where;
        EXPECT_EQ(w.offset, e.offset) << where;
        EXPECT_EQ(w.w, e.weight) << where;
        EXPECT_EQ(w.o, e.offset) << where;
        EXPECT_EQ(w.shift, e.shift) << where;
        EXPECT_EQ(w.round, e.round) << where;
    }
    // Entries past each list's active count stay absent.
    for (int c = 0; c < 3; c++) {
        EXPECT_FALSE(slice.weightPredTable[1][1][c].present);
        EXPECT_FALSE(slice.weightPredTable[0][2][c].present);
    }
}

TEST_F(SliceHeader, WeightedPredictionOffsetsFollowBitDepthAndHighPrecision)
{
    struct Case {
        int bitDepth;
        bool highPrecision;
        int lumaO; // list 0, ref 0, luma: coded offset -2
        int cbOffset, cbO; // list 0, ref 1, Cb: weight 28, delta offset 10
    };
    // o is offset scaled by 1 << (bit depth - 8) unless high precision is on. At 10 bits, luma -2
    // becomes -8 and Cb 26 becomes 104. High precision widens the half range to 512, so Cb is 512
    // + 10 - (512 × 28 >> 5) = 74, used unscaled.
    for (const Case& c :
        { Case { 8, false, -2, 26, 26 }, Case { 10, false, -8, 26, 104 }, Case { 10, true, -2, 74, 74 } }) {
        pps.useWPBiPred = true;
        setSpsSets({ { -1, -2, 1 } });
        sps.bitDepths[0] = sps.bitDepths[1] = c.bitDepth;
        sps.rangeExtension.highPrecisionOffsetsEnabledFlag = c.highPrecision;
        ASSERT_TRUE(parse(TRAIL_R, weightedBSlice()));
        EXPECT_EQ(slice.weightPredTable[0][0][0].o, c.lumaO) << c.bitDepth << " " << c.highPrecision;
        EXPECT_EQ(slice.weightPredTable[0][1][1].offset, c.cbOffset) << c.bitDepth << " " << c.highPrecision;
        EXPECT_EQ(slice.weightPredTable[0][1][1].o, c.cbO) << c.bitDepth << " " << c.highPrecision;
    }
}

TEST_F(SliceHeader, LongTermEntriesFillTheSetFromTheTop)
{
    sps.longTermRefsPresent = true;
    struct Entry {
        int position;
        int32_t poc, deltaPoc;
        bool msb, used;
        int32_t cycle;
    };
    struct Case {
        const char* name;
        uint32_t spsCandidates;
        HeaderBits entries;
        Names rows;
        std::vector<Entry> expected;
    };
    // Slice POC 40 (LSB 40, 8 bits), one short-term picture at position 0.
    const Case cases[] = {
        { "SPS entry, coded with MSB, coded without", 2,
            HeaderBits()
                .ue(1)
                .ue(2)
                .u(1, 1)
                .flag(1)
                .ue(1)
                .u(8, 30)
                .flag(1)
                .flag(1)
                .ue(2)
                .u(8, 10)
                .flag(0)
                .flag(0),
            { "num_long_term_sps", "num_long_term_pics", "lt_idx_sps[i]", "delta_poc_msb_present_flag",
                "delta_poc_msb_cycle_lt", "poc_lsb_lt", "used_by_curr_pic_lt_flag",
                "delta_poc_msb_present_flag", "delta_poc_msb_cycle_lt", "poc_lsb_lt",
                "used_by_curr_pic_lt_flag", "delta_poc_msb_present_flag" },
            { { 3, -236, -276, true, true, 1 }, { 2, -482, -522, true, true, 2 },
                { 1, 10, -30, false, false, 2 } } },
        { "cycles accumulate over coded entries", 0,
            HeaderBits().ue(2).u(8, 50).flag(1).flag(1).ue(1).u(8, 60).flag(1).flag(1).ue(1),
            { "num_long_term_pics", "poc_lsb_lt", "used_by_curr_pic_lt_flag", "delta_poc_msb_present_flag",
                "delta_poc_msb_cycle_lt", "poc_lsb_lt", "used_by_curr_pic_lt_flag",
                "delta_poc_msb_present_flag", "delta_poc_msb_cycle_lt" },
            { { 2, -206, -246, true, true, 1 }, { 1, -452, -492, true, true, 2 } } },
    };
    // Case 1: num_long_term_sps 1 with 2 pictures. lt_idx_sps takes 1 bit for 2 candidates and
    // picks entry 1 (LSB 20, used); with MSB cycle 1 that gives 40 - 256 - (40 - 20) = -236. Coded
    // LSB 30 with cycle 2: the cycle restarts at the first coded entry, giving 40 - 512 - 10 =
    // -482. LSB 10 without MSB keeps POC 10 and delta -30, and the cycle carries over. Case 2
    // accumulates: cycles 1, then 1 + 1 = 2, give -206 and -452.
    for (const Case& c : cases) {
        sps.numLongTermRefPicSPS = c.spsCandidates;
        sps.ltRefPicPocLsbSps[1] = 20;
        sps.usedByCurrPicLtSPSFlag[1] = true;
        HeaderBits bits;
        // PPS 0, P slice, POC LSB 40 and SPS set flag 1, then the long-term rows, then override 0,
        // five_minus_max 0 and qp delta 0. That makes 5 rows before the entries and 3 after.
        bits.flag(1).ue(0).ue(1).u(8, 40).flag(1).append(c.entries).flag(0).ue(0).se(0).align();
        ASSERT_TRUE(parse(TRAIL_R, bits)) << c.name;

        Names rows = rowNames(slice.record);
        ASSERT_EQ(rows.size(), 5 + c.rows.size() + 3) << c.name;
        EXPECT_EQ(Names(rows.begin() + 5, rows.end() - 3), c.rows) << c.name;
        const TComReferencePictureSet& rps = slice.localRPS;
        EXPECT_EQ(rps.numberOfLongtermPictures, int(c.expected.size())) << c.name;
        // Long-term entries take positions from the top down, above the one short-term picture at
        // position 0.
        EXPECT_EQ(rps.numberOfPictures, 1 + int(c.expected.size())) << c.name;
        for (const Entry& e : c.expected) {
            const int j = e.position;
            EXPECT_EQ(rps.POC[j], e.poc) << c.name << " position " << j;
            EXPECT_EQ(rps.deltaPOC[j], e.deltaPoc) << c.name << " position " << j;
            EXPECT_EQ(rps.checkLTMSB[j], e.msb) << c.name << " position " << j;
            EXPECT_EQ(rps.used[j], e.used) << c.name << " position " << j;
            EXPECT_EQ(rps.deltaPocMSBCycleLT[j], e.cycle) << c.name << " position " << j;
        }
        int usedLongTerm = 0;
        for (const Entry& e : c.expected)
            usedLongTerm += e.used ? 1 : 0;
        // Used long-term entries add to the one used short-term picture.
        EXPECT_EQ(slice.numPicTotalCurr, 1 + usedLongTerm) << c.name;
    }
}

TEST_F(SliceHeader, EntryPointsLoseTheEmulationPreventionBytesOfTheirSubstream)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> extension; // header extension bytes, byte aligned
        std::vector<std::vector<uint8_t>> substreams; // RBSP bytes
        std::vector<uint32_t> codedOffsets; // sizes with emulation prevention bytes
        size_t emulationPreventionBytes;
        std::vector<uint32_t> sizes;
    };
    // Case 1: 00 00 01 inside the second substream gains an escape byte, so it is 6 bytes coded
    // and 5 in the RBSP. Case 2: the escape falls between the 00 00 that ends the first substream
    // and the 01 that starts the second. It is counted in the first substream's 4 coded bytes,
    // giving 3. Case 3: the extension's own 00 00 01 adds a second escape in the header, which
    // must shrink no substream. The last substream has no coded size.
    const Case cases[] = {
        { "second substream", {},
            { { 0x11, 0x22, 0x33 }, { 0x44, 0x00, 0x00, 0x01, 0x55 }, { 0x66, 0x77 }, { 0x88 }, { 0x99 } },
            { 3, 6, 2, 1 }, 1, { 3, 5, 2, 1 } },
        { "byte closing the first substream", {},
            { { 0x11, 0x00, 0x00 }, { 0x01, 0x22 }, { 0x33 }, { 0x44 }, { 0x55 } }, { 4, 2, 1, 1 }, 1,
            { 3, 2, 1, 1 } },
        { "after one in the header", { 0x00, 0x00, 0x01, 0xFF },
            { { 0x11, 0x00, 0x00 }, { 0x01, 0x22 }, { 0x33 }, { 0x44 }, { 0x55 } }, { 4, 2, 1, 1 }, 2,
            { 3, 2, 1, 1 } },
    };
    for (const Case& c : cases) {
        pps.tilesEnabledFlag = true;
        pps.sliceHeaderExtensionPresentFlag = !c.extension.empty();
        // 51 bits before the extension length; ue(4) takes 5 more, so the
        // extension bytes start on a byte boundary.
        HeaderBits bits;
        bits.flag(1).flag(0).ue(0).ue(2).se(0).ue(4).ue(7);
        for (uint32_t offset : c.codedOffsets)
            bits.u(8, offset - 1);
        if (!c.extension.empty())
            bits.ue(c.extension.size()).bytes(c.extension);
        bits.align();
        std::vector<uint8_t> data;
        for (const auto& substream : c.substreams)
            data.insert(data.end(), substream.begin(), substream.end());
        ASSERT_TRUE(parse(IDR_W_RADL, bits, 0, data)) << c.name;
        // Confirms the number of escape bytes the case expects.
        ASSERT_EQ(nal.bitstream.epbPositions().size(), c.emulationPreventionBytes) << c.name;
        EXPECT_EQ(slice.substreamSizes, c.sizes) << c.name;
    }
}

TEST_F(SliceHeader, DeblockingAndLoopFilterAcrossSlicesTakeSliceOrPpsValues)
{
    struct Case {
        const char* name;
        bool sao, control, overrideEnabled, ppsDisabled, ppsAcross;
        HeaderBits tail; // after slice_type (SAO flags, slice_qp_delta, ...)
        std::string lastRow;
        bool disabled;
        int beta, tc;
        bool across;
    };
    // Without control, no deblocking rows are read, and the across flag is read as 0 because the
    // PPS flag is on and deblocking is enabled. With override: flag 1, disabled 0, beta -2, tc 3;
    // the PPS across flag is off, so that row is skipped and false is taken. Override 0 takes the
    // PPS values disabled, 4 and -1; disabled deblocking without SAO skips the across row, keeping
    // the PPS true. SAO chroma on keeps the across row even with deblocking disabled.
    const Case cases[] = {
        { "no deblocking control", false, false, false, false, true, HeaderBits().se(0).flag(0),
            "slice_loop_filter_across_slices_enabled_flag", false, 0, 0, false },
        { "override with offsets", false, true, true, false, false,
            HeaderBits().se(0).flag(1).flag(0).se(-2).se(3), "slice_tc_offset_div2", false, -2, 3, false },
        { "PPS values without override", false, true, true, true, true, HeaderBits().se(0).flag(0),
            "deblocking_filter_override_flag", true, 4, -1, true },
        { "SAO keeps the across-slices row", true, true, false, true, true,
            HeaderBits().flag(0).flag(1).se(0).flag(0), "slice_loop_filter_across_slices_enabled_flag", true,
            4, -1, false },
    };
    for (const Case& c : cases) {
        sps.useSAO = c.sao;
        pps.deblockingFilterControlPresentFlag = c.control;
        pps.deblockingFilterOverrideEnabledFlag = c.overrideEnabled;
        pps.ppsDeblockingFilterDisabledFlag = c.ppsDisabled;
        pps.deblockingFilterBetaOffsetDiv2 = 4;
        pps.deblockingFilterTcOffsetDiv2 = -1;
        pps.loopFilterAcrossSlicesEnabledFlag = c.ppsAcross;
        HeaderBits bits;
        // First slice, no_output 0, PPS 0, slice type 2, then the case's tail.
        bits.flag(1).flag(0).ue(0).ue(2).append(c.tail).align();
        ASSERT_TRUE(parse(IDR_W_RADL, bits)) << c.name;
        EXPECT_EQ(rowNames(slice.record).back(), c.lastRow) << c.name;
        EXPECT_EQ(slice.deblocking.disabled, c.disabled) << c.name;
        EXPECT_EQ(slice.deblocking.betaOffsetDiv2, c.beta) << c.name;
        EXPECT_EQ(slice.deblocking.tcOffsetDiv2, c.tc) << c.name;
        EXPECT_EQ(slice.loopFilterAcrossSlicesEnabledFlag, c.across) << c.name;
    }
}

TEST_F(SliceHeader, ListModificationEntriesUseCeilLog2OfNumPicTotalCurr)
{
    struct Case {
        const char* name;
        std::vector<int> set;
        uint32_t sliceType;
        HeaderBits refs; // from num_ref_idx_active_override_flag to the list modification
        Names rows;
        bool flags[2];
        std::vector<uint32_t> entries0, entries1;
    };
    // Entry bits are ceil(log2(NumPicTotalCurr)): 3 pictures take 2 bits and 2 pictures take 1.
    // With one picture, no modification flag is read at all. The B case leaves list 0 unmodified
    // and sets list 1's single entry to 1.
    const Case cases[] = {
        { "P, three pictures", { -1, -2, -3 }, 1, HeaderBits().flag(1).ue(1).flag(1).u(2, 2).u(2, 0),
            { "num_ref_idx_active_override_flag", "num_ref_idx_l0_active_minus1",
                "ref_pic_list_modification_flag_l0", "list_entry_l0", "list_entry_l0" },
            { true, false }, { 2, 0 }, {} },
        { "P, one picture", { -1 }, 1, HeaderBits().flag(0), { "num_ref_idx_active_override_flag" },
            { false, false }, {}, {} },
        { "B, two pictures", { -1, 1 }, 0, HeaderBits().flag(0).flag(0).flag(1).u(1, 1).flag(0),
            { "num_ref_idx_active_override_flag", "ref_pic_list_modification_flag_l0",
                "ref_pic_list_modification_flag_l1", "list_entry_l1", "mvd_l1_zero_flag" },
            { false, true }, {}, { 1 } },
    };
    for (const Case& c : cases) {
        pps.listsModificationPresentFlag = true;
        setSpsSets({ c.set });
        HeaderBits bits;
        // PPS 0, the case's slice type, POC LSB 3 and SPS set flag 1, then the case's rows,
        // five_minus_max 0 and qp delta 0.
        bits.flag(1).ue(0).ue(c.sliceType).u(8, 3).flag(1).append(c.refs).ue(0).se(0).align();
        ASSERT_TRUE(parse(TRAIL_R, bits)) << c.name;
        Names rows = rowNames(slice.record);
        // 5 rows come before the case's rows and 2 come after.
        EXPECT_EQ(Names(rows.begin() + 5, rows.end() - 2), c.rows) << c.name;
        const TComRefPicListModification& m = slice.refPicListModification;
        EXPECT_EQ(m.refPicListModificationFlag[0], c.flags[0]) << c.name;
        EXPECT_EQ(m.refPicListModificationFlag[1], c.flags[1]) << c.name;
        for (size_t i = 0; i < c.entries0.size(); i++)
            EXPECT_EQ(m.refPicSetIdx[0][i], c.entries0[i]) << c.name;
        for (size_t i = 0; i < c.entries1.size(); i++)
            EXPECT_EQ(m.refPicSetIdx[1][i], c.entries1[i]) << c.name;
    }
}

TEST_F(SliceHeader, MissingParameterSetsFailWithoutReadingFurther)
{
    struct Case {
        const char* name;
        bool storeSps, storePps;
        uint32_t ppsId;
    };
    // PPS id 3 is never stored. The second case stores no PPS, and the third stores a PPS whose
    // SPS is absent.
    for (const Case& c : { Case { "PPS id not stored", true, true, 3 }, Case { "no PPS", true, false, 0 },
             Case { "PPS without its SPS", false, true, 0 } }) {
        storeSps = c.storeSps;
        storePps = c.storePps;
        HeaderBits bits;
        bits.flag(1).ue(c.ppsId).ue(2).se(0).align();
        // Parsing stops after slice_pic_parameter_set_id and leaves both set pointers null.
        EXPECT_FALSE(parse(TRAIL_R, bits)) << c.name;
        EXPECT_EQ(rowNames(slice.record),
            (Names { "first_slice_segment_in_pic_flag", "slice_pic_parameter_set_id" }))
            << c.name;
        EXPECT_EQ(slice.pps, nullptr) << c.name;
        EXPECT_EQ(slice.sps, nullptr) << c.name;
    }
}

TEST_F(SliceHeader, CountsBeyondTheDataModelAreClamped)
{
    sps.longTermRefsPresent = true;
    sps.spsTemporalMvpEnabledFlag = true;
    pps.entropyCodingSyncEnabledFlag = true;

    // 40 active references, a collocated index of 40, 7 as five_minus_max_num_merge_cand,
    // slice_qp_delta 100, 100000 entry points.
    HeaderBits p;
    // P slice, POC LSB 3, SPS set 1, no long-term pictures and temporal MVP on. Then override 1
    // with 40 + 1 references, collocated_ref_idx 40, five_minus_max 7 (5 - 7 = -2) and qp delta
    // 100 (26 + 100 = 126).
    p.flag(1).ue(0).ue(1).u(8, 3).flag(1).ue(0).flag(1).flag(1).ue(40).ue(40).ue(7).se(100);
    // 100000 entry points with 8-bit offsets; 64 data bytes cannot hold them.
    p.ue(100000).ue(7).align();
    ASSERT_TRUE(parse(TRAIL_R, p, 0, std::vector<uint8_t>(64, 0xA5)));
    // Each count is clamped: references to MAX_NUM_REF, the collocated index to the last
    // reference, merge candidates raised to 1, QP down to 51, and entry points to at most 28, the
    // CTU count.
    EXPECT_EQ(slice.numRefIdx[REF_PIC_LIST_0], MAX_NUM_REF);
    EXPECT_EQ(slice.colRefIdx, uint32_t(MAX_NUM_REF - 1));
    EXPECT_EQ(slice.maxNumMergeCand, 1);
    EXPECT_EQ(slice.sliceQp, 51);
    EXPECT_LE(slice.substreamSizes.size(), 28u);

    // 1000 long-term pictures after one short-term picture.
    HeaderBits lt;
    // Announces 1000 long-term pictures after one short-term picture, but codes only 20 of them
    // (LSB, used 1, MSB flag 0).
    lt.flag(1).ue(0).ue(1).u(8, 3).flag(1).ue(1000);
    for (int i = 0; i < 20; i++)
        lt.u(8, i).flag(1).flag(0);
    lt.align();
    ASSERT_TRUE(parse(TRAIL_R, lt));
    // The set is capped at MAX_NUM_REF_PICS, so with one short-term slot it holds MAX_NUM_REF_PICS
    // - 1 long-term pictures.
    EXPECT_EQ(slice.localRPS.numberOfLongtermPictures, MAX_NUM_REF_PICS - 1);
    EXPECT_EQ(slice.localRPS.numberOfPictures, MAX_NUM_REF_PICS);
}

TEST_F(SliceHeader, RandomHeadersStayWithinTheDataModel)
{
    sps.longTermRefsPresent = true;
    sps.numLongTermRefPicSPS = 3;
    sps.spsTemporalMvpEnabledFlag = true;
    sps.useSAO = true;
    setSpsSets({ { -1 }, { -1, -2 }, { -2, 2 } });
    pps.dependentSliceSegmentsEnabledFlag = true;
    pps.outputFlagPresentFlag = true;
    pps.numExtraSliceHeaderBits = 2;
    pps.listsModificationPresentFlag = true;
    pps.cabacInitPresentFlag = true;
    pps.useWP = pps.useWPBiPred = true;
    pps.sliceChromaQpFlag = true;
    pps.deblockingFilterControlPresentFlag = pps.deblockingFilterOverrideEnabledFlag = true;
    pps.loopFilterAcrossSlicesEnabledFlag = true;
    pps.tilesEnabledFlag = true;
    pps.sliceHeaderExtensionPresentFlag = true;

    // The seed is fixed, so every run parses the same 3000 headers.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; round++) {
        HeaderBits bits;
        bits.flag(random() & 1).ue(0); // keep the PPS id valid
        // Between 1 and 40 random bytes follow. The parse result is ignored; only the bounds below
        // must hold.
        const int length = 1 + int(random() % 40);
        for (int i = 0; i < length; i++)
            bits.u(8, random() & 0xFF);
        // TRAIL_N, TRAIL_R, RASL_N, BLA_W_LP, IDR_W_RADL and CRA in HEVC numbering.
        const uint32_t types[] = { 0, 1, 8, 16, 19, 21 };
        // prevTid0Poc falls in -256..255.
        parse(types[random() % 6], bits, int32_t(random() % 512) - 256);
        ASSERT_GE(slice.numRefIdx[0], 0);
        ASSERT_LE(slice.numRefIdx[0], MAX_NUM_REF);
        ASSERT_LE(slice.numRefIdx[1], MAX_NUM_REF);
        ASSERT_LE(slice.localRPS.numberOfPictures, MAX_NUM_REF_PICS);
        ASSERT_LE(slice.numPicTotalCurr, MAX_NUM_REF_PICS);
        ASSERT_LE(slice.substreamSizes.size(), 28u);
        ASSERT_GE(slice.maxNumMergeCand, 1);
        ASSERT_LE(slice.maxNumMergeCand, 5);
        // The stored slice_type must never end up above I_SLICE.
        ASSERT_LE(int(slice.sliceType), int(I_SLICE));
    }
}

} // namespace
} // namespace slicetest
