// seq_parameter_set_rbsp() with the values derived from it.

#include <algorithm>

#include "dec/TDecCavlc.h"

namespace {

// A coded window offset in luma samples, wide enough not to overflow.
int64_t lumaOffset(uint32_t coded, int unit) { return int64_t(coded) * unit; }

} // namespace

// Reads the SPS fields in bitstream order into sps, naming each read in sps->record, and derives
// bit depths, QP offsets, block sizes and tree depths as it goes. The order matters beyond the
// syntax. The conformance window needs chromaFormatIdc for subWidthC, the transform bounds need
// the coding block sizes, and the long-term LSB reads need bitsForPOC. Returns m_withinModel as it
// stands after the trailing bits.
bool TDecCavlc::parseSequenceParameterSet(TComSPS* sps)
{
    // Reset so that the returned flag reflects only this parse; a false left from an earlier
    // parameter set would otherwise carry over.
    m_withinModel = true;
    SyntaxRecord* record = &sps->record;

    sps->vpsId = int32_t(xReadCode(4, "sps_video_parameter_set_id", record));
    // The raw 3-bit value (0 to 7) drives the profile_tier_level and ordering-info reads, so every
    // signalled sub-layer is consumed even though maxTLayers is bounded by MAX_TLAYER.
    const uint32_t maxSubLayersMinus1 = xReadCode(3, "sps_max_sub_layers_minus1", record);
    sps->maxTLayers = xBoundCount(maxSubLayersMinus1 + 1, MAX_TLAYER);
    sps->temporalIdNestingFlag = xReadFlag("sps_temporal_id_nesting_flag", record);
    xMarker("profile_tier_level()", record);
    // The final true selects the SPS spelling of the reserved-bit and sub-layer level names
    // written to the record.
    parseProfileTierLevel(&sps->ptl, true, int(maxSubLayersMinus1), record, true);

    sps->spsId = int32_t(xReadUvlc("sps_seq_parameter_set_id", record));
    const uint32_t chromaFormatIdc = xReadUvlc("chroma_format_idc", record);
    // The stored format is bounded, but the raw value decides whether separate_colour_plane_flag
    // is present; that flag is read only to keep the bit position and is not stored.
    sps->chromaFormatIdc = int32_t(xBoundCount(chromaFormatIdc, 3));
    if (chromaFormatIdc == 3)
        xReadFlag("separate_colour_plane_flag", record);

    sps->picWidthInLumaSamples = xReadUvlc("pic_width_in_luma_samples", record);
    sps->picHeightInLumaSamples = xReadUvlc("pic_height_in_luma_samples", record);
    // Zero or oversized dimensions are reported through xOutsideModel, yet the parsed values are
    // kept and parsing goes on.
    if (sps->picWidthInLumaSamples == 0 || sps->picHeightInLumaSamples == 0
        || sps->picWidthInLumaSamples > MAX_PICTURE_DIMENSION
        || sps->picHeightInLumaSamples > MAX_PICTURE_DIMENSION)
        xOutsideModel();

    if (xReadFlag("conformance_window_flag", record)) {
        // Offsets are coded in chroma sample units and scaled to luma samples in 64 bits, so a
        // huge coded value cannot wrap; coded 8 with a unit of 2 gives 16. When the flag is clear
        // the window is left as it was.
        const int64_t left = lumaOffset(xReadUvlc("conf_win_left_offset", record), sps->subWidthC());
        const int64_t right = lumaOffset(xReadUvlc("conf_win_right_offset", record), sps->subWidthC());
        const int64_t top = lumaOffset(xReadUvlc("conf_win_top_offset", record), sps->subHeightC());
        const int64_t bottom = lumaOffset(xReadUvlc("conf_win_bottom_offset", record), sps->subHeightC());
        // A window that would remove the whole width or height is rejected and replaced by an
        // empty one; with width 64, left 32 plus right 32 reaches 64 and fails.
        if (left + right >= int64_t(sps->picWidthInLumaSamples)
            || top + bottom >= int64_t(sps->picHeightInLumaSamples)) {
            xOutsideModel();
            sps->conformanceWindow.setWindow(0, 0, 0, 0);
        } else {
            sps->conformanceWindow.setWindow(int32_t(left), int32_t(right), int32_t(top), int32_t(bottom));
        }
    }

    const char* bitDepthNames[MAX_NUM_CHANNEL_TYPE] = { "bit_depth_luma_minus8", "bit_depth_chroma_minus8" };
    for (int channel = 0; channel < MAX_NUM_CHANNEL_TYPE; channel++) {
        // Index 0 is luma and 1 chroma, matching bitDepthNames. A coded minus8 of 2 gives depth 10
        // and qpBDOffset 12.
        const uint32_t minus8 = xBoundCount(xReadUvlc(bitDepthNames[channel], record), MAX_BIT_DEPTH - 8);
        sps->bitDepths[channel] = int32_t(minus8) + 8;
        sps->qpBDOffset[channel] = 6 * int32_t(minus8);
    }

    // The +4 is done in 64 bits so an extreme uvlc cannot wrap before the bound; the result is
    // later the bit width of each lt_ref_pic_poc_lsb_sps read.
    sps->bitsForPOC
        = xBoundCount(uint64_t(xReadUvlc("log2_max_pic_order_cnt_lsb_minus4", record)) + 4, MAX_LOG2_POC_LSB);

    const bool orderingInfoPresent = xReadFlag("sps_sub_layer_ordering_info_present_flag", record);
    // When ordering info is absent only sub-layer 0 is coded: its entry is copied to every slot
    // below MAX_TLAYER and the loop stops. Entries at or past MAX_TLAYER are still read to keep
    // the bit position but not stored.
    for (uint32_t i = 0; i <= maxSubLayersMinus1; i++) {
        // A decoded picture buffer holds at most 16 pictures.
        const uint32_t decPicBufferingMinus1
            = xBoundCount(xReadUvlc("sps_max_dec_pic_buffering_minus1", record), MAX_DPB_SIZE - 1);
        const uint32_t numReorderPics
            = xBoundCount(xReadUvlc("sps_max_num_reorder_pics", record), MAX_DPB_SIZE - 1);
        // Unlike the two counts above, the latency value is stored without a bound.
        const uint32_t latencyIncreasePlus1 = xReadUvlc("sps_max_latency_increase_plus1", record);
        if (i < uint32_t(MAX_TLAYER)) {
            sps->maxDecPicBuffering[i] = decPicBufferingMinus1 + 1;
            sps->numReorderPics[i] = numReorderPics;
            sps->maxLatencyIncrease[i] = latencyIncreasePlus1;
        }
        if (!orderingInfoPresent) {
            for (int k = 1; k < MAX_TLAYER; k++) {
                sps->maxDecPicBuffering[k] = sps->maxDecPicBuffering[0];
                sps->numReorderPics[k] = sps->numReorderPics[0];
                sps->maxLatencyIncrease[k] = sps->maxLatencyIncrease[0];
            }
            break;
        }
    }

    // Coding and transform block sizes; clamped so that every shift stays defined.
    const uint32_t log2MinCb = xBoundCount(
        uint64_t(xReadUvlc("log2_min_luma_coding_block_size_minus3", record)) + 3, MAX_LOG2_CTB_SIZE);
    // The bound on the difference is MAX_LOG2_CTB_SIZE - log2MinCb, so log2Ctb never exceeds
    // MAX_LOG2_CTB_SIZE; minus3 = 0 and a difference of 3 give log2MinCb 3 and log2Ctb 6.
    const uint32_t log2DiffCb = xBoundCount(
        xReadUvlc("log2_diff_max_min_luma_coding_block_size", record), MAX_LOG2_CTB_SIZE - log2MinCb);
    sps->log2MinCodingBlockSize = log2MinCb;
    sps->log2DiffMaxMinCodingBlockSize = log2DiffCb;
    const uint32_t log2Ctb = log2MinCb + log2DiffCb;
    sps->maxCUWidth = sps->maxCUHeight = 1u << log2Ctb;

    const uint32_t log2MinTb = xBoundCount(
        uint64_t(xReadUvlc("log2_min_luma_transform_block_size_minus2", record)) + 2, MAX_LOG2_TB_SIZE);
    const uint32_t log2MaxTb = log2MinTb
        + xBoundCount(
            xReadUvlc("log2_diff_max_min_luma_transform_block_size", record), MAX_LOG2_TB_SIZE - log2MinTb);
    // The minimum transform must be smaller than the minimum coding block and the largest
    // transform must fit in the CTB; a violation is reported but the values are still stored.
    if (log2MinTb >= log2MinCb || log2MaxTb > log2Ctb)
        xOutsideModel();
    sps->quadtreeTULog2MinSize = int32_t(log2MinTb);
    sps->quadtreeTULog2MaxSize = int32_t(log2MaxTb);
    sps->maxTrSize = 1u << log2MaxTb;

    // Zero instead of a wrapped unsigned difference. Stored depths are the coded value plus one:
    // with log2Ctb 6 and log2MinTb 2 the bound is 4, and a coded 1 is stored as 2.
    const uint32_t maxHierarchyDepth = log2Ctb > log2MinTb ? log2Ctb - log2MinTb : 0;
    sps->quadtreeTUMaxDepthInter
        = xBoundCount(xReadUvlc("max_transform_hierarchy_depth_inter", record), maxHierarchyDepth) + 1;
    sps->quadtreeTUMaxDepthIntra
        = xBoundCount(xReadUvlc("max_transform_hierarchy_depth_intra", record), maxHierarchyDepth) + 1;

    // Counts extra quadtree levels from the minimum coding block down to the minimum transform,
    // plus one for chromaFormatIdc 2 when the minimum transform exceeds 4x4. Example: log2MinCb 3,
    // log2MinTb 2, log2DiffCb 3 and format 1 give 3 + 1 = 4.
    uint32_t extraDepth = log2MinCb > log2MinTb ? log2MinCb - log2MinTb : 0;
    if (sps->chromaFormatIdc == 2 && log2MinTb > 2)
        extraDepth++;
    sps->maxTotalCUDepth = log2DiffCb + extraDepth;

    sps->scalingListEnabledFlag = xReadFlag("scaling_list_enabled_flag", record);
    if (sps->scalingListEnabledFlag) {
        sps->scalingListPresentFlag = xReadFlag("sps_scaling_list_data_present_flag", record);
        if (sps->scalingListPresentFlag) {
            // Two identical markers precede the list; xParseScalingList then adds its own marker
            // before each explicitly coded matrix.
            xMarker("parseScalingList()", record);
            xMarker("parseScalingList()", record);
            parseScalingList(&sps->scalingList, sps);
        }
    }

    sps->useAMP = xReadFlag("amp_enabled_flag", record);
    sps->useSAO = xReadFlag("sample_adaptive_offset_enabled_flag", record);
    sps->pcmEnabledFlag = xReadFlag("pcm_enabled_flag", record);
    if (sps->pcmEnabledFlag) {
        // 4-bit codes plus one give 1 to 16; a PCM depth above the channel's sample depth is
        // reported and lowered to that depth.
        sps->pcmBitDepths[CHANNEL_TYPE_LUMA] = xReadCode(4, "pcm_sample_bit_depth_luma_minus1", record) + 1;
        sps->pcmBitDepths[CHANNEL_TYPE_CHROMA]
            = xReadCode(4, "pcm_sample_bit_depth_chroma_minus1", record) + 1;
        for (int channel = 0; channel < MAX_NUM_CHANNEL_TYPE; channel++) {
            if (int32_t(sps->pcmBitDepths[channel]) > sps->bitDepths[channel]) {
                xOutsideModel();
                sps->pcmBitDepths[channel] = uint32_t(sps->bitDepths[channel]);
            }
        }
        const uint32_t log2MinPcm = xBoundCount(
            uint64_t(xReadUvlc("log2_min_pcm_luma_coding_block_size_minus3", record)) + 3, MAX_LOG2_TB_SIZE);
        sps->pcmLog2MinSize = log2MinPcm;
        sps->pcmLog2MaxSize = log2MinPcm
            + xBoundCount(xReadUvlc("log2_diff_max_min_pcm_luma_coding_block_size", record),
                MAX_LOG2_TB_SIZE - log2MinPcm);
        sps->pcmFilterDisableFlag = xReadFlag("pcm_loop_filter_disable_flag", record);
    }

    const uint32_t numShortTermSets
        = xBoundCount(xReadUvlc("num_short_term_ref_pic_sets", record), MAX_NUM_SHORT_TERM_RPS);
    // The list is sized before any set is parsed because parseShortTermRefPicSet reads the set
    // count and earlier entries from sps->rpsList. Each j here is below the count given to create,
    // so while the list reports that count delta_idx_minus1 is not read and a predicted set refers
    // to set j-1.
    sps->rpsList.create(int(numShortTermSets));
    for (uint32_t j = 0; j < numShortTermSets; j++) {
        xMarker(formatName("parseShortTermRefPicSet(%d)", int(j)), record);
        parseShortTermRefPicSet(sps, sps->rpsList.referencePictureSet(int(j)), int(j), record);
    }

    sps->longTermRefsPresent = xReadFlag("long_term_ref_pics_present_flag", record);
    if (sps->longTermRefsPresent) {
        sps->numLongTermRefPicSPS
            = xBoundCount(xReadUvlc("num_long_term_ref_pics_sps", record), MAX_NUM_LONG_TERM_REF_PICS_SPS);
        for (uint32_t k = 0; k < sps->numLongTermRefPicSPS; k++) {
            // Each LSB is bitsForPOC bits wide, so bitsForPOC must already be parsed.
            sps->ltRefPicPocLsbSps[k] = xReadCode(sps->bitsForPOC, "lt_ref_pic_poc_lsb_sps", record);
            sps->usedByCurrPicLtSPSFlag[k] = xReadFlag("used_by_curr_pic_lt_sps_flag", record);
        }
    }

    sps->spsTemporalMvpEnabledFlag = xReadFlag("sps_temporal_mvp_enable_flag", record);
    sps->useStrongIntraSmoothing = xReadFlag("sps_strong_intra_smoothing_enable_flag", record);
    sps->vuiParametersPresentFlag = xReadFlag("vui_parameters_present_flag", record);
    if (sps->vuiParametersPresentFlag) {
        xMarker("parseVUI()", record);
        // parseVUI reads subWidthC, subHeightC and maxTLayers from sps, so those must be set
        // before this call.
        parseVUI(&sps->vuiParameters, sps);
    }

    if (xReadFlag("sps_extension_present_flag", record)) {
        bool extensionFlags[8];
        for (bool& flag : extensionFlags)
            flag = readFlag();
        bool extensionDataFollows = false;
        // Only bit 0, the range extension, has a parsed body. Any other set bit makes every
        // remaining bit before the trailing bits be consumed as sps_extension_data_flag, after the
        // range extension body if bit 0 is also set.
        for (int i = 0; i < 8; i++) {
            if (!extensionFlags[i])
                continue;
            if (i == 0) {
                SpsRangeExtension& ext = sps->rangeExtension;
                ext.transformSkipRotationEnabledFlag
                    = xReadFlag("transform_skip_rotation_enabled_flag", record);
                ext.transformSkipContextEnabledFlag
                    = xReadFlag("transform_skip_context_enabled_flag", record);
                ext.rdpcmEnabledFlag[RDPCM_SIGNAL_IMPLICIT]
                    = xReadFlag("implicit_rdpcm_enabled_flag", record);
                ext.rdpcmEnabledFlag[RDPCM_SIGNAL_EXPLICIT]
                    = xReadFlag("explicit_rdpcm_enabled_flag", record);
                ext.extendedPrecisionProcessingFlag = xReadFlag("extended_precision_processing_flag", record);
                ext.intraSmoothingDisabledFlag = xReadFlag("intra_smoothing_disabled_flag", record);
                ext.highPrecisionOffsetsEnabledFlag
                    = xReadFlag("high_precision_offsets_enabled_flag", record);
                ext.persistentRiceAdaptationEnabledFlag
                    = xReadFlag("persistent_rice_adaptation_enabled_flag", record);
                ext.cabacBypassAlignmentEnabledFlag
                    = xReadFlag("cabac_bypass_alignment_enabled_flag", record);
            } else {
                extensionDataFollows = true;
            }
        }
        if (extensionDataFollows) {
            while (moreRbspData())
                xReadFlag("sps_extension_data_flag", record);
        }
    }
    readTrailingBits();
    return m_withinModel;
}
