// pic_parameter_set_rbsp() with its range extension.

#include <algorithm>
#include <climits>

#include "dec/TDecCavlc.h"

namespace {

// Largest number of CTUs across or down any picture of the model (16-sample CTUs).
constexpr uint32_t kMaxCtusAcross = (MAX_PICTURE_DIMENSION + 15) / 16;

// Adds one in 64 bits and caps the sum at INT32_MAX, so a coded 0xFFFFFFFF gives INT32_MAX rather
// than wrapping to 0.
int32_t plusOne(uint32_t minus1) { return int32_t(std::min<uint64_t>(uint64_t(minus1) + 1, INT32_MAX)); }

} // namespace

bool TDecCavlc::parsePictureParameterSet(TComPPS* pps)
{
    // Reset on each call, so only a clamp made during this parse can make the result false.
    m_withinModel = true;
    SyntaxRecord* record = &pps->record;

    pps->ppsId = int32_t(xReadUvlc("pps_pic_parameter_set_id", record));
    pps->spsId = int32_t(xReadUvlc("pps_seq_parameter_set_id", record));
    pps->dependentSliceSegmentsEnabledFlag = xReadFlag("dependent_slice_segments_enabled_flag", record);
    pps->outputFlagPresentFlag = xReadFlag("output_flag_present_flag", record);
    pps->numExtraSliceHeaderBits = int32_t(xReadCode(3, "num_extra_slice_header_bits", record));
    pps->signDataHidingEnabledFlag = xReadFlag("sign_data_hiding_flag", record);
    pps->cabacInitPresentFlag = xReadFlag("cabac_init_present_flag", record);
    pps->numRefIdxL0DefaultActive = xReadUvlc("num_ref_idx_l0_default_active_minus1", record) + 1;
    pps->numRefIdxL1DefaultActive = xReadUvlc("num_ref_idx_l1_default_active_minus1", record) + 1;
    pps->picInitQPMinus26 = xReadSvlc("init_qp_minus26", record);
    pps->constrainedIntraPred = xReadFlag("constrained_intra_pred_flag", record);
    pps->useTransformSkip = xReadFlag("transform_skip_enabled_flag", record);
    pps->useDQP = xReadFlag("cu_qp_delta_enabled_flag", record);
    // diff_cu_qp_delta_depth is coded only when cu_qp_delta_enabled_flag is set; otherwise the
    // depth is 0.
    pps->maxCuDQPDepth = pps->useDQP ? xReadUvlc("diff_cu_qp_delta_depth", record) : 0;
    pps->chromaQpOffset[0] = xReadSvlc("pps_cb_qp_offset", record);
    pps->chromaQpOffset[1] = xReadSvlc("pps_cr_qp_offset", record);
    pps->sliceChromaQpFlag = xReadFlag("pps_slice_chroma_qp_offsets_present_flag", record);
    pps->useWP = xReadFlag("weighted_pred_flag", record);
    pps->useWPBiPred = xReadFlag("weighted_bipred_flag", record);
    pps->transquantBypassEnabledFlag = xReadFlag("transquant_bypass_enable_flag", record);
    pps->tilesEnabledFlag = xReadFlag("tiles_enabled_flag", record);
    pps->entropyCodingSyncEnabledFlag = xReadFlag("entropy_coding_sync_enabled_flag", record);

    if (pps->tilesEnabledFlag) {
        // Both counts are clamped to kMaxCtusAcross - 1 before they size any vector or loop. A
        // very large coded count therefore cannot cause a huge reserve or a long loop, and the
        // clamp marks the PPS as outside the model.
        const uint32_t columnsMinus1
            = xBoundCount(xReadUvlc("num_tile_columns_minus1", record), kMaxCtusAcross - 1);
        const uint32_t rowsMinus1
            = xBoundCount(xReadUvlc("num_tile_rows_minus1", record), kMaxCtusAcross - 1);
        pps->numTileColumnsMinus1 = int32_t(columnsMinus1);
        pps->numTileRowsMinus1 = int32_t(rowsMinus1);
        pps->uniformSpacingFlag = xReadFlag("uniform_spacing_flag", record);
        // Cleared even for uniform spacing, so no widths or heights from earlier contents of this
        // object remain.
        pps->tileColumnWidth.clear();
        pps->tileRowHeight.clear();
        if (!pps->uniformSpacingFlag) {
            pps->tileColumnWidth.reserve(columnsMinus1);
            // Reads columnsMinus1 widths, not one per column. For example, num_tile_columns_minus1
            // = 2 reads two widths.
            for (uint32_t i = 0; i < columnsMinus1; i++)
                pps->tileColumnWidth.push_back(plusOne(xReadUvlc("column_width_minus1", record)));
            pps->tileRowHeight.reserve(rowsMinus1);
            for (uint32_t i = 0; i < rowsMinus1; i++)
                pps->tileRowHeight.push_back(plusOne(xReadUvlc("row_height_minus1", record)));
        }
        // Coded only when there is more than one tile. With a single tile the field is not
        // assigned and keeps the value it had.
        if (columnsMinus1 + rowsMinus1 > 0)
            pps->loopFilterAcrossTilesEnabledFlag
                = xReadFlag("loop_filter_across_tiles_enabled_flag", record);
    }

    pps->loopFilterAcrossSlicesEnabledFlag = xReadFlag("pps_loop_filter_across_slices_enabled_flag", record);
    pps->deblockingFilterControlPresentFlag = xReadFlag("deblocking_filter_control_present_flag", record);
    if (pps->deblockingFilterControlPresentFlag) {
        pps->deblockingFilterOverrideEnabledFlag
            = xReadFlag("deblocking_filter_override_enabled_flag", record);
        pps->ppsDeblockingFilterDisabledFlag = xReadFlag("pps_disable_deblocking_filter_flag", record);
        if (!pps->ppsDeblockingFilterDisabledFlag) {
            pps->deblockingFilterBetaOffsetDiv2 = xReadSvlc("pps_beta_offset_div2", record);
            pps->deblockingFilterTcOffsetDiv2 = xReadSvlc("pps_tc_offset_div2", record);
        }
    }

    pps->scalingListPresentFlag = xReadFlag("pps_scaling_list_data_present_flag", record);
    if (pps->scalingListPresentFlag) {
        // The marker row separates the scaling list's elements from the PPS elements in the
        // record.
        xMarker("parseScalingList()", record);
        parseScalingList(&pps->scalingList, pps);
    }

    pps->listsModificationPresentFlag = xReadFlag("lists_modification_present_flag", record);
    pps->log2ParallelMergeLevelMinus2 = xReadUvlc("log2_parallel_merge_level_minus2", record);
    pps->sliceHeaderExtensionPresentFlag = xReadFlag("slice_segment_header_extension_present_flag", record);

    if (xReadFlag("pps_extension_present_flag", record)) {
        bool extensionFlags[8];
        // Bit 0 selects the range extension parsed below. Any other set bit only means that
        // extension data follows, and that data is read as pps_extension_data_flag up to the end
        // of the RBSP.
        for (int k = 0; k < 8; k++)
            extensionFlags[k] = xReadFlag(formatName("pps_extension_flags[%d]", k), record);
        bool extensionDataFollows = false;
        for (int k = 0; k < 8; k++) {
            if (!extensionFlags[k])
                continue;
            if (k > 0) {
                extensionDataFollows = true;
                continue;
            }
            PpsRangeExtension& ext = pps->rangeExtension;
            if (pps->useTransformSkip) {
                // Present only with transform skip, and clamped so the block size is at most
                // 2^MAX_LOG2_TB_SIZE.
                const uint32_t minus2 = xBoundCount(
                    xReadUvlc("log2_max_transform_skip_block_size_minus2", record), MAX_LOG2_TB_SIZE - 2);
                ext.log2MaxTransformSkipBlockSize = int32_t(minus2) + 2;
            }
            ext.crossComponentPredictionEnabledFlag
                = xReadFlag("cross_component_prediction_enabled_flag", record);
            if (xReadFlag("chroma_qp_offset_list_enabled_flag", record)) {
                ext.diffCuChromaQpOffsetDepth = int32_t(
                    xBoundCount(xReadUvlc("diff_cu_chroma_qp_offset_depth", record), MAX_LOG2_CTB_SIZE));
                // Entries are stored from index 1. With lenMinus1 bounded by
                // MAX_CHROMA_QP_OFFSET_ENTRIES - 2, the highest index written is
                // MAX_CHROMA_QP_OFFSET_ENTRIES - 1.
                const uint32_t lenMinus1 = xBoundCount(
                    xReadUvlc("chroma_qp_offset_list_len_minus1", record), MAX_CHROMA_QP_OFFSET_ENTRIES - 2);
                for (uint32_t l = 0; l <= lenMinus1; l++) {
                    const int32_t cb = xReadSvlc(formatName("cb_qp_offset_list[%d]", int(l)), record);
                    const int32_t cr = xReadSvlc(formatName("cb_qp_offset_list(%d)", int(l)), record);
                    ext.setChromaQpOffsetListEntry(int(l) + 1, cb, cr);
                }
            } else {
                // Without the list, any stored entries and the depth are reset, so no values from
                // earlier contents remain.
                ext.clearChromaQpOffsetList();
                ext.diffCuChromaQpOffsetDepth = 0;
            }
            ext.log2SaoOffsetScale[CHANNEL_TYPE_LUMA]
                = int32_t(xBoundCount(xReadUvlc("log2_sao_offset_scale_luma", record), MAX_BIT_DEPTH - 10));
            ext.log2SaoOffsetScale[CHANNEL_TYPE_CHROMA]
                = int32_t(xBoundCount(xReadUvlc("log2_sao_offset_scale_chroma", record), MAX_BIT_DEPTH - 10));
        }
        if (extensionDataFollows) {
            // The data is recorded but otherwise discarded.
            while (moreRbspData())
                xReadFlag("pps_extension_data_flag", record);
        }
    }
    // Consumes the RBSP trailing bits. The result then reports whether any count was clamped
    // during this parse.
    readTrailingBits();
    return m_withinModel;
}
