// vui_parameters(), hrd_parameters(), scaling_list_data() and st_ref_pic_set().

#include <algorithm>
#include <climits>

#include "dec/TDecCavlc.h"

// Reads vui_parameters() into vui, naming each field in sps->record. Optional groups are read only
// when their presence flag is set, so fields of an absent group keep whatever vui held before. HRD
// parameters are reachable only through timing info.
void TDecCavlc::parseVUI(TComVUI* vui, TComSPS* sps)
{
    SyntaxRecord* record = &sps->record;

    vui->aspectRatioInfoPresentFlag = xReadFlag("_aspect_ratio_info_present_flag", record);
    if (vui->aspectRatioInfoPresentFlag) {
        vui->aspectRatioIdc = int32_t(xReadCode(8, "_aspect_ratio_idc", record));
        // The two 16-bit SAR fields follow only for an idc of 255; for any other idc sarWidth and
        // sarHeight are left untouched.
        if (vui->aspectRatioIdc == 255) {
            vui->sarWidth = int32_t(xReadCode(16, "_sar_width", record));
            vui->sarHeight = int32_t(xReadCode(16, "_sar_height", record));
        }
    }
    vui->overscanInfoPresentFlag = xReadFlag("_overscan_info_present_flag", record);
    if (vui->overscanInfoPresentFlag)
        vui->overscanAppropriateFlag = xReadFlag("_overscan_appropriate_flag", record);
    vui->videoSignalTypePresentFlag = xReadFlag("_video_signal_type_present_flag", record);
    if (vui->videoSignalTypePresentFlag) {
        vui->videoFormat = int32_t(xReadCode(3, "_video_format", record));
        vui->videoFullRangeFlag = xReadFlag("_video_full_range_flag", record);
        vui->colourDescriptionPresentFlag = xReadFlag("_colour_description_present_flag", record);
        if (vui->colourDescriptionPresentFlag) {
            vui->colourPrimaries = int32_t(xReadCode(8, "_colour_primaries", record));
            vui->transferCharacteristics = int32_t(xReadCode(8, "_transfer_characteristics", record));
            vui->matrixCoefficients = int32_t(xReadCode(8, "_matrix_coeffs", record));
        }
    }
    vui->chromaLocInfoPresentFlag = xReadFlag("_chroma_loc_info_present_flag", record);
    if (vui->chromaLocInfoPresentFlag) {
        // Both location types are stored as read, without a range check.
        vui->chromaSampleLocTypeTopField = int32_t(xReadUvlc("_chroma_sample_loc_type_top_field", record));
        vui->chromaSampleLocTypeBottomField
            = int32_t(xReadUvlc("_chroma_sample_loc_type_bottom_field", record));
    }
    vui->neutralChromaIndicationFlag = xReadFlag("_neutral_chroma_indication_flag", record);
    vui->fieldSeqFlag = xReadFlag("_field_seq_flag", record);
    vui->frameFieldInfoPresentFlag = xReadFlag("_frame_field_info_present_flag", record);

    if (xReadFlag("_default_display_window_flag", record)) {
        // Offsets are scaled to luma samples in 64 bits like the conformance window, but here they
        // are not checked against the picture size; fit only saturates, so a product above
        // INT32_MAX is stored as INT32_MAX.
        const int64_t left = int64_t(xReadUvlc("_def_disp_win_left_offset", record)) * sps->subWidthC();
        const int64_t right = int64_t(xReadUvlc("_def_disp_win_right_offset", record)) * sps->subWidthC();
        const int64_t top = int64_t(xReadUvlc("_def_disp_win_top_offset", record)) * sps->subHeightC();
        const int64_t bottom = int64_t(xReadUvlc("_def_disp_win_bottom_offset", record)) * sps->subHeightC();
        auto fit = [](int64_t v) { return int32_t(std::min<int64_t>(v, INT32_MAX)); };
        vui->defaultDisplayWindow.setWindow(fit(left), fit(right), fit(top), fit(bottom));
    }

    TimingParams& timing = vui->timingInfo;
    timing.timingInfoPresentFlag = xReadFlag("_vui_timing_info_present_flag", record);
    if (timing.timingInfoPresentFlag) {
        timing.numUnitsInTick = xReadCode(32, "_vui_num_units_in_tick", record);
        timing.timeScale = xReadCode(32, "_vui_time_scale", record);
        timing.pocProportionalToTimingFlag = xReadFlag("_vui_poc_proportional_to_timing_flag", record);
        if (timing.pocProportionalToTimingFlag)
            timing.numTicksPocDiffOneMinus1
                = int32_t(xReadUvlc("_vui_num_ticks_poc_diff_one_minus1", record));
        // Without timing info this flag is not reassigned and no HRD is read.
        vui->hrdParametersPresentFlag = xReadFlag("_vui_hrd_parameters_present_flag", record);
        if (vui->hrdParametersPresentFlag) {
            xMarker("parseHrdParametersSPS()", record);
            // Passes the bounded sps->maxTLayers - 1 rather than the raw
            // sps_max_sub_layers_minus1, so the HRD sub-layer count follows the SPS limit.
            parseHrdParametersSPS(sps, &vui->hrdParameters, true, sps->maxTLayers - 1);
        }
    }

    vui->bitstreamRestrictionFlag = xReadFlag("_bitstream_restriction_flag", record);
    if (vui->bitstreamRestrictionFlag) {
        vui->tilesFixedStructureFlag = xReadFlag("_tiles_fixed_structure_flag", record);
        vui->motionVectorsOverPicBoundariesFlag
            = xReadFlag("_motion_vectors_over_pic_boundaries_flag", record);
        vui->restrictedRefPicListsFlag = xReadFlag("_restricted_ref_pic_lists_flag", record);
        // These restriction values are stored as read, without bounds.
        vui->minSpatialSegmentationIdc = int32_t(xReadUvlc("_min_spatial_segmentation_idc", record));
        vui->maxBytesPerPicDenom = int32_t(xReadUvlc("_max_bytes_per_pic_denom", record));
        vui->maxBitsPerMinCuDenom = int32_t(xReadUvlc("_max_bits_per_min_cu_denom", record));
        vui->log2MaxMvLengthHorizontal = int32_t(xReadUvlc("_log2_max_mv_length_horizontal", record));
        vui->log2MaxMvLengthVertical = int32_t(xReadUvlc("_log2_max_mv_length_vertical", record));
    }
}

void TDecCavlc::parseHrdParametersSPS(
    TComSPS* sps, TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1)
{
    xParseHrdParameters(hrd, commonInfPresentFlag, maxNumSubLayersMinus1, &sps->record);
}

// Parses hrd_parameters(): the common block when commonInfPresentFlag is set, then one entry per
// sub-layer. When the common block is skipped, the NAL and VCL presence flags and
// subPicHrdParamsPresentFlag already in hrd still decide which per-sub-layer fields are read, so
// hrd must carry the values to be inherited.
void TDecCavlc::xParseHrdParameters(
    TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1, SyntaxRecord* record)
{
    if (commonInfPresentFlag) {
        hrd->nalHrdParametersPresentFlag = xReadFlag("_nal_hrd_parameters_present_flag", record);
        hrd->vclHrdParametersPresentFlag = xReadFlag("_vcl_hrd_parameters_present_flag", record);
        if (hrd->nalHrdParametersPresentFlag || hrd->vclHrdParametersPresentFlag) {
            hrd->subPicHrdParamsPresentFlag = xReadFlag("_sub_pic_hrd_params_present_flag", record);
            if (hrd->subPicHrdParamsPresentFlag) {
                hrd->tickDivisorMinus2 = xReadCode(8, "_tick_divisor_minus2", record);
                hrd->duCpbRemovalDelayIncrementLengthMinus1
                    = xReadCode(5, "_du_cpb_removal_delay_increment_length_minus1", record);
                hrd->subPicCpbParamsInPicTimingSEIFlag
                    = xReadFlag("_sub_pic_cpb_params_in_pic_timing_sei_flag", record);
                hrd->dpbOutputDelayDuLengthMinus1
                    = xReadCode(5, "_dpb_output_delay_du_length_minus1", record);
            }
            hrd->bitRateScale = xReadCode(4, "_bit_rate_scale", record);
            hrd->cpbSizeScale = xReadCode(4, "_cpb_size_scale", record);
            // Present only with sub-picture parameters; otherwise cpbSizeDuScale keeps its earlier
            // value.
            if (hrd->subPicHrdParamsPresentFlag)
                hrd->cpbSizeDuScale = xReadCode(4, "_cpb_size_du_scale", record);
            hrd->initialCpbRemovalDelayLengthMinus1
                = xReadCode(5, "_initial_cpb_removal_delay_length_minus1", record);
            hrd->auCpbRemovalDelayLengthMinus1 = xReadCode(5, "_au_cpb_removal_delay_length_minus1", record);
            hrd->dpbOutputDelayLengthMinus1 = xReadCode(5, "_dpb_output_delay_length_minus1", record);
        }
    }

    // At most 8 sub-layers can be signalled; those beyond the model are read into a scratch entry.
    const uint32_t lastSubLayer = std::min<uint32_t>(maxNumSubLayersMinus1, 7);
    HrdSubLayer dropped;
    for (uint32_t i = 0; i <= lastSubLayer; i++) {
        HrdSubLayer& layer = i < uint32_t(MAX_TLAYER) ? hrd->subLayers[i] : dropped;
        // Defaults for syntax that may be skipped below: not low delay, and a single CPB.
        layer.lowDelayHrdFlag = false;
        layer.cpbCntMinus1 = 0;
        layer.fixedPicRateFlag = xReadFlag("_fixed_pic_rate_general_flag", record);
        // A set general flag implies the within-CVS flag without reading it. Example: general 1
        // gives within-CVS true, so the duration is read, low delay stays false and cpb_cnt_minus1
        // is read.
        if (!layer.fixedPicRateFlag)
            layer.fixedPicRateWithinCvsFlag = xReadFlag("_fixed_pic_rate_within_cvs_flag", record);
        else
            layer.fixedPicRateWithinCvsFlag = true;
        if (layer.fixedPicRateWithinCvsFlag)
            layer.picDurationInTcMinus1 = xReadUvlc("_elemental_duration_in_tc_minus1", record);
        else
            layer.lowDelayHrdFlag = xReadFlag("_low_delay_hrd_flag", record);
        // Read only when not low delay; the bound keeps k below MAX_CPB_CNT in the per-CPB loop.
        if (!layer.lowDelayHrdFlag)
            layer.cpbCntMinus1 = xBoundCount(xReadUvlc("_cpb_cnt_minus1", record), MAX_CPB_CNT - 1);

        // Each kind whose presence flag is set contributes cpbCntMinus1 + 1 entries, stored at
        // [k][kind].
        for (int kind = 0; kind < HRD_KINDS; kind++) {
            const bool present
                = kind == HRD_NAL ? hrd->nalHrdParametersPresentFlag : hrd->vclHrdParametersPresentFlag;
            if (!present)
                continue;
            for (uint32_t k = 0; k <= layer.cpbCntMinus1; k++) {
                layer.bitRateValueMinus1[k][kind] = xReadUvlc("_bit_rate_value_minus1", record);
                layer.cpbSizeValueMinus1[k][kind] = xReadUvlc("_cpb_size_value_minus1", record);
                // The DU values are read size first, then bit rate.
                if (hrd->subPicHrdParamsPresentFlag) {
                    layer.cpbSizeDuValueMinus1[k][kind] = xReadUvlc("_cpb_size_du_value_minus1", record);
                    layer.bitRateDuValueMinus1[k][kind] = xReadUvlc("_bit_rate_du_value_minus1", record);
                }
                layer.cbrFlag[k][kind] = xReadFlag("_cbr_flag", record);
            }
        }
    }
}

// Both overloads forward to xParseScalingList and differ only in the record written to and the
// marker text.
void TDecCavlc::parseScalingList(TComScalingList* scalingList, TComSPS* sps)
{
    xParseScalingList(scalingList, &sps->record, "xDecodeScalingListSPS()");
}

void TDecCavlc::parseScalingList(TComScalingList* scalingList, TComPPS* pps)
{
    xParseScalingList(scalingList, &pps->record, "xDecodeScalingListPPS()");
}

// Walks sizes in increasing order and every matrix within each. A list is either coded as wrapped
// differences or predicted from an earlier matrix of the same size. 32x32 lists whose matrixId is
// not a multiple of 3 are not coded and are copied from the 16x16 list with the same matrixId,
// which must already be filled.
void TDecCavlc::xParseScalingList(
    TComScalingList* scalingList, SyntaxRecord* record, const char* decodeMarker)
{
    for (int sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++) {
        for (int matrixId = 0; matrixId < SCALING_LIST_NUM; matrixId++) {
            // matrixId 1, 2, 4 and 5 are copied here with their DC value; 0 and 3 go on to be
            // read.
            if (sizeId == SCALING_LIST_32x32 && matrixId % 3 != 0) {
                // 32x32 chroma lists are those of 16x16.
                std::copy_n(scalingList->coefficients(SCALING_LIST_16x16, matrixId), MAX_MATRIX_COEF_NUM,
                    scalingList->coefficients(sizeId, matrixId));
                scalingList->setDcValue(sizeId, matrixId, scalingList->dcValue(SCALING_LIST_16x16, matrixId));
                continue;
            }
            const bool coded = xReadFlag("_scaling_list_pred_mode_flag", record);
            scalingList->setPredModeFlag(sizeId, matrixId, coded);
            if (coded) {
                xMarker(decodeMarker, record);
                const int count = TComScalingList::coefficientCount(sizeId);
                // Differences start from 8; for 16x16 and larger the DC value seeds the chain
                // instead. The stored DC is clamped to int32, while next keeps the unclamped
                // value.
                int64_t next = 8;
                if (sizeId >= SCALING_LIST_16x16) {
                    const int64_t dc = int64_t(xReadSvlc("_scaling_list_dc_coef_minus8", record)) + 8;
                    scalingList->setDcValue(
                        sizeId, matrixId, int32_t(std::clamp<int64_t>(dc, INT32_MIN, INT32_MAX)));
                    next = dc;
                }
                int32_t* coef = scalingList->coefficients(sizeId, matrixId);
                for (int i = 0; i < count; i++) {
                    const int64_t delta = xReadSvlc("_scaling_list_delta_coef", record);
                    // The extra + 256 and second % bring a negative C++ remainder into 0..255.
                    // Example: next 0 and delta -600 give -344 % 256 = -88, then (-88 + 256) % 256
                    // = 168; next 8 and delta -10 give 254.
                    next = ((next + delta + 256) % 256 + 256) % 256;
                    // Coefficients arrive in scan order and are placed at their matrix positions
                    // through scanPosition.
                    coef[TComScalingList::scanPosition(sizeId, i)] = int32_t(next);
                }
            } else {
                const uint32_t delta = xReadUvlc("_scaling_list_pred_matrix_id_delta", record);
                // For 32x32 only every third matrixId is coded, so the delta steps by 3: matrixId
                // 3 with delta 1 refers to matrix 0. A reference below 0 is reported and replaced
                // by matrixId itself.
                const int64_t step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
                int64_t refMatrixId = int64_t(matrixId) - int64_t(delta) * step;
                if (refMatrixId < 0) {
                    xOutsideModel();
                    refMatrixId = matrixId;
                }
                scalingList->setRefMatrixId(sizeId, matrixId, uint32_t(refMatrixId));
                scalingList->processRefMatrix(sizeId, matrixId, uint32_t(refMatrixId));
                // Predicting from itself gives the default SCALING_LIST_DC; otherwise the DC value
                // comes from the reference matrix.
                if (sizeId >= SCALING_LIST_16x16) {
                    scalingList->setDcValue(sizeId, matrixId,
                        refMatrixId == matrixId ? SCALING_LIST_DC
                                                : scalingList->dcValue(sizeId, int(refMatrixId)));
                }
            }
        }
    }
}

// Parses st_ref_pic_set(idx) into rps, either predicted from an earlier set of sps->rpsList or
// coded as explicit negative and positive POC deltas. idx equal to the list's set count denotes a
// set beyond the list, the only case where delta_idx_minus1 is coded; otherwise the reference is
// set idx - 1.
void TDecCavlc::parseShortTermRefPicSet(
    const TComSPS* sps, TComReferencePictureSet* rps, int idx, SyntaxRecord* record)
{
    const TComRPSList& list = sps->rpsList;
    const int numSets = list.numberOfReferencePictureSets();

    rps->interRPSPrediction = idx > 0 ? xReadFlag("_inter_ref_pic_set_prediction_flag", record) : false;
    if (rps->interRPSPrediction) {
        uint32_t deltaIdxMinus1 = 0;
        if (idx == numSets)
            deltaIdxMinus1 = xReadUvlc("_delta_idx_minus1", record);
        int64_t refIdx = int64_t(idx) - int64_t(deltaIdxMinus1) - 1;
        // An out-of-range reference is reported and clamped into the list; with an empty list a
        // static default-constructed set is used as the reference.
        if (refIdx < 0 || refIdx >= numSets) {
            xOutsideModel();
            refIdx = numSets > 0 ? std::clamp<int64_t>(refIdx, 0, numSets - 1) : 0;
        }
        static const TComReferencePictureSet kEmptySet;
        const TComReferencePictureSet* ref = numSets > 0 ? list.referencePictureSet(int(refIdx)) : &kEmptySet;

        const uint32_t sign = xReadFlag("_delta_rps_sign", record);
        const uint32_t absMinus1 = xReadUvlc("_abs_delta_rps_minus1", record);
        // Sign 1 negates: sign 1 with absMinus1 2 gives -3, sign 0 with absMinus1 0 gives +1.
        const int64_t deltaRps = (1 - 2 * int64_t(sign)) * (int64_t(absMinus1) + 1);

        // The reference set may be this very object when a slice re-parses into a list entry.
        const TComReferencePictureSet reference = *ref;
        // The loop runs one past the reference's pictures. Entries j < refPictures shift the
        // reference's deltas by deltaRps, and the last entry is the reference picture itself,
        // whose delta is deltaRps alone. Example: reference deltas -1 and -2 with deltaRps -1 give
        // -2, -3 and -1.
        const int refPictures = std::clamp(reference.numberOfPictures, 0, MAX_NUM_REF_PICS);
        int count = 0, negatives = 0, positives = 0;
        for (int j = 0; j <= refPictures; j++) {
            const bool used = xReadFlag(formatName("_used_by_curr_pic_flag[%d]", j), record);
            // refIdc 1 marks a picture used by the current picture, 2 one included with used
            // false, 0 one left out; use_delta_flag is read only when the used flag is clear.
            int refIdc = used ? 1 : 0;
            if (!used)
                refIdc = xReadFlag(formatName("_use_delta_flag[%d]", j), record) ? 2 : 0;
            rps->refIdc[j] = refIdc;
            if (refIdc == 0)
                continue;
            // Once MAX_NUM_REF_PICS pictures are collected, further included entries are reported
            // and skipped, while their flags are still read.
            if (count == MAX_NUM_REF_PICS) {
                xOutsideModel();
                continue;
            }
            const int64_t deltaPoc = (j < refPictures ? reference.deltaPOC[j] : 0) + deltaRps;
            rps->deltaPOC[count] = int32_t(std::clamp<int64_t>(deltaPoc, INT32_MIN, INT32_MAX));
            rps->used[count] = refIdc == 1;
            // A zero delta is counted among the positive pictures.
            if (deltaPoc < 0)
                negatives++;
            else
                positives++;
            count++;
        }
        // numRefIdc is the number of refIdc entries written, refPictures + 1. The derived deltas
        // come in reference order, not grouped by sign, so sortDeltaPOC runs after the counts are
        // set.
        rps->numRefIdc = refPictures + 1;
        rps->numberOfPictures = count;
        rps->numberOfNegativePictures = negatives;
        rps->numberOfPositivePictures = positives;
        rps->sortDeltaPOC();
    } else {
        const uint32_t negatives = xBoundCount(xReadUvlc("_num_negative_pics", record), MAX_NUM_REF_PICS);
        // The positive count is bounded by what remains after the negatives, so the total stays
        // within MAX_NUM_REF_PICS.
        const uint32_t positives
            = xBoundCount(xReadUvlc("_num_positive_pics", record), MAX_NUM_REF_PICS - negatives);
        int64_t previous = 0;
        for (uint32_t j = 0; j < negatives; j++) {
            const uint32_t minus1 = xReadUvlc(formatName("_delta_poc_s0_minus1[%d]", int(j)), record);
            // Negative deltas accumulate downward from 0 with a floor of INT32_MIN; minus1 values
            // 0 and 1 give -1 and -3.
            previous = std::max<int64_t>(previous - minus1 - 1, INT32_MIN);
            rps->deltaPOC[j] = int32_t(previous);
            rps->used[j] = xReadFlag(formatName("_used_by_curr_pic_s0_flag[%d]", int(j)), record);
        }
        previous = 0;
        // Positive deltas restart from 0 and fill the indices after the negatives, capped at
        // INT32_MAX; minus1 values 0 and 2 give 1 and 4.
        for (uint32_t j = negatives; j < negatives + positives; j++) {
            const uint32_t minus1 = xReadUvlc(formatName("_delta_poc_s1_minus1[%d]", int(j)), record);
            previous = std::min<int64_t>(previous + minus1 + 1, INT32_MAX);
            rps->deltaPOC[j] = int32_t(previous);
            rps->used[j] = xReadFlag(formatName("_used_by_curr_pic_s1_flag[%d]", int(j)), record);
        }
        rps->numberOfNegativePictures = int32_t(negatives);
        rps->numberOfPositivePictures = int32_t(positives);
        rps->numberOfPictures = int32_t(negatives + positives);
    }
}
