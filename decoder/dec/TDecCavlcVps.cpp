// video_parameter_set_rbsp(), profile_tier_level() and the VPS's HRD parameters.

#include <algorithm>

#include "common/SyntaxRecord.h"
#include "dec/TDecCavlc.h"

// Reads video_parameter_set_rbsp() into vps, clearing vps->record first and naming each field in
// it. The base-layer flags, max layers and the reserved 16 bits are read only to advance the
// position. Returns m_withinModel after the trailing bits.
bool TDecCavlc::parseVideoParameterSet(TComVPS* vps)
{
    m_withinModel = true;
    SyntaxRecord* record = &vps->record;
    record->clear();

    vps->vpsId = int32_t(xReadCode(4, "vps_video_parameter_set_id", record));
    xReadFlag("vps_base_layer_internal_flag", record);
    xReadFlag("vps_base_layer_available_flag", record);
    xReadCode(6, "vps_max_layers_minus1", record);
    const uint32_t maxSubLayersMinus1 = xReadCode(3, "vps_max_sub_layers_minus1", record);
    // The raw count still drives the PTL, ordering and HRD reads, so all signalled sub-layers are
    // consumed.
    vps->maxTLayers = xBoundCount(maxSubLayersMinus1 + 1, MAX_TLAYER);
    vps->temporalIdNestingFlag = xReadFlag("vps_temporal_id_nesting_flag", record);
    xReadCode(16, "vps_reserved_0xffff_16bits", record);

    xMarker("profile_tier_level()", record);
    // false selects the VPS spelling of the reserved-bit and level names.
    parseProfileTierLevel(&vps->ptl, true, int(maxSubLayersMinus1), record, false);

    const bool orderingInfoPresent = xReadFlag("vps_sub_layer_ordering_info_present_flag", record);
    // Same copy-and-stop scheme as the SPS when ordering info is absent, but here the counts are
    // stored unbounded; entries past MAX_TLAYER are read and dropped.
    for (uint32_t i = 0; i <= maxSubLayersMinus1; i++) {
        const uint32_t decPicBufferingMinus1
            = xReadUvlc(formatName("vps_max_dec_pic_buffering_minus1[%d]", int(i)), record);
        const uint32_t numReorderPics = xReadUvlc(formatName("vps_max_num_reorder_pics[%d]", int(i)), record);
        const uint32_t latencyIncreasePlus1
            = xReadUvlc(formatName("vps_max_latency_increase_plus1[%d]", int(i)), record);
        if (i < uint32_t(MAX_TLAYER)) {
            vps->maxDecPicBuffering[i] = decPicBufferingMinus1 + 1;
            vps->numReorderPics[i] = numReorderPics;
            vps->maxLatencyIncrease[i] = latencyIncreasePlus1;
        }
        if (!orderingInfoPresent) {
            for (int k = 1; k < MAX_TLAYER; k++) {
                vps->maxDecPicBuffering[k] = vps->maxDecPicBuffering[0];
                vps->numReorderPics[k] = vps->numReorderPics[0];
                vps->maxLatencyIncrease[k] = vps->maxLatencyIncrease[0];
            }
            break;
        }
    }

    // A 6-bit value, so up to 64 flags per layer set are read; only those below MAX_VPS_LAYER_IDS
    // are stored.
    vps->maxNuhReservedZeroLayerId = xReadCode(6, "vps_max_layer_id", record);
    const uint32_t numLayerSetsMinus1 = xReadUvlc("vps_num_layer_sets_minus1", record);
    vps->numOpSets = xBoundCount(uint64_t(numLayerSetsMinus1) + 1, MAX_VPS_LAYER_SETS);
    // Layer set 0 has no flags coded, so the loop starts at 1; the +1 above is done in 64 bits so
    // it cannot wrap before the bound.
    for (uint32_t i = 1; i < vps->numOpSets; i++) {
        for (uint32_t j = 0; j <= vps->maxNuhReservedZeroLayerId; j++) {
            const bool included
                = xReadFlag(formatName("layer_id_included_flag[%d][%d]", int(i), int(j)), record);
            if (j < uint32_t(MAX_VPS_LAYER_IDS))
                vps->layerIdIncludedFlag[i][j] = included;
        }
    }

    TimingParams& timing = vps->timingInfo;
    timing.timingInfoPresentFlag = xReadFlag("vps_timing_info_present_flag", record);
    if (timing.timingInfoPresentFlag) {
        timing.numUnitsInTick = xReadCode(32, "vps_num_units_in_tick", record);
        timing.timeScale = xReadCode(32, "vps_time_scale", record);
        timing.pocProportionalToTimingFlag = xReadFlag("vps_poc_proportional_to_timing_flag", record);
        if (timing.pocProportionalToTimingFlag)
            timing.numTicksPocDiffOneMinus1 = int32_t(xReadUvlc("vps_num_ticks_poc_diff_one_minus1", record));
        vps->numHrdParameters = xBoundCount(xReadUvlc("vps_num_hrd_parameters", record), MAX_VPS_LAYER_SETS);
        // The vectors are replaced only when at least one HRD is signalled; with zero they keep
        // their previous contents.
        if (vps->numHrdParameters > 0) {
            vps->hrdParameters.assign(vps->numHrdParameters, TComHRD());
            vps->hrdOpSetIdx.assign(vps->numHrdParameters, 0);
            vps->cprmsPresentFlag.assign(vps->numHrdParameters, false);
        }
        for (uint32_t i = 0; i < vps->numHrdParameters; i++) {
            vps->hrdOpSetIdx[i] = xReadUvlc(formatName("hrd_layer_set_idx[%d]", int(i)), record);
            // The first HRD always carries common info; later ones signal it.
            if (i > 0)
                vps->cprmsPresentFlag[i] = xReadFlag(formatName("cprms_present_flag[%d]", int(i)), record);
            else
                vps->cprmsPresentFlag[i] = true;
            // Passes the raw sub-layer count; xParseHrdParameters caps it at 7 and routes
            // sub-layers past MAX_TLAYER to a scratch entry. hrdOpSetIdx is stored without a range
            // check.
            parseHrdParametersVPS(&vps->hrdParameters[i], vps->cprmsPresentFlag[i], maxSubLayersMinus1);
        }
    }

    // Extension data is not interpreted; every flag up to the trailing bits is read and discarded.
    if (xReadFlag("vps_extension_flag", record)) {
        while (moreRbspData())
            xReadFlag("vps_extension_data_flag", record);
    }
    readTrailingBits();
    return m_withinModel;
}

// Reads profile_tier_level(): the general profile when profilePresentFlag is set, the general
// level, the sub-layer presence flags, alignment bits, then each sub-layer's profile and level.
// spsForm only changes the names written to the record.
void TDecCavlc::parseProfileTierLevel(ProfileLevelSet* ptl, bool profilePresentFlag,
    int maxNumSubLayersMinus1, SyntaxRecord* record, bool spsForm)
{
    if (profilePresentFlag)
        parseProfileFields(&ptl->general, false, record);
    ptl->general.levelIdc = int32_t(xReadCode(8, "_general_level_idc", record));

    // The 3-bit field allows 8 sub-layers; slots beyond the model are read and dropped.
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    // Example: maxNumSubLayersMinus1 2 gives n 2, so two flag pairs, six reserved 2-bit fields for
    // j 2 to 7, then data for sub-layers 0 and 1.
    const int n = std::clamp(maxNumSubLayersMinus1, 0, 7);
    for (int i = 0; i < n; i++) {
        profilePresent[i] = xReadFlag(formatName("_sub_layer_profile_present_flag[%d]", i), record);
        levelPresent[i] = xReadFlag(formatName("_sub_layer_level_present_flag[%d]", i), record);
        // Flags past MAX_SUB_LAYER_PTL stay in the local arrays so their profile and level data is
        // still read below.
        if (i < MAX_SUB_LAYER_PTL) {
            ptl->subLayerProfilePresentFlag[i] = profilePresent[i];
            ptl->subLayerLevelPresentFlag[i] = levelPresent[i];
        }
    }
    if (n > 0) {
        // The alignment bits are present only when at least one sub-layer is signalled.
        for (int j = n; j < 8; j++)
            xReadCode(2,
                spsForm ? std::string("_reserved_zero_2bits") : formatName("_reserved_zero_2bits[%d]", j),
                record);
    }
    for (int i = 0; i < n; i++) {
        // A fresh scratch entry in each iteration takes the data of sub-layers past
        // MAX_SUB_LAYER_PTL.
        ProfileLevelEntry dropped;
        ProfileLevelEntry* entry = i < MAX_SUB_LAYER_PTL ? &ptl->subLayer[i] : &dropped;
        if (profilePresent[i])
            parseProfileFields(entry, true, record);
        if (levelPresent[i])
            entry->levelIdc = int32_t(xReadCode(8,
                formatName(spsForm ? "_sub_layzer_level_idc[%d]" : "_sub_layer_level_idc[%d]", i), record));
    }
}

// Reads the profile fields shared by general and sub-layer entries; subLayer only picks the name
// prefix. After the compatibility and source flags, 43 bits are read in either branch (nine flags
// plus 34 reserved, or 43 reserved), then one more flag, so the bit position does not depend on
// the profile.
void TDecCavlc::parseProfileFields(ProfileLevelEntry* entry, bool subLayer, SyntaxRecord* record)
{
    const std::string prefix = subLayer ? "_sub_layer_" : "_general_";
    entry->profileSpace = int32_t(xReadCode(2, prefix + "profile_space", record));
    entry->tierFlag = int32_t(xReadFlag(prefix + "tier_flag", record));
    entry->profileIdc = int32_t(xReadCode(5, prefix + "profile_idc", record));
    for (int j = 0; j < 32; j++)
        entry->profileCompatibilityFlag[j]
            = xReadFlag(formatName((prefix + "profile_compatibility_flag[][%d]").c_str(), j), record);
    entry->progressiveSourceFlag = xReadFlag(prefix + "progressive_source_flag", record);
    entry->interlacedSourceFlag = xReadFlag(prefix + "interlaced_source_flag", record);
    entry->nonPackedConstraintFlag = xReadFlag(prefix + "non_packed_constraint_flag", record);
    entry->frameOnlyConstraintFlag = xReadFlag(prefix + "frame_only_constraint_flag", record);

    const int idc = entry->profileIdc;
    const bool* compatible = entry->profileCompatibilityFlag;
    // Each later constraint flag overrides the earlier one, so the tightest set flag wins: with
    // both the 12-bit and 8-bit flags set, bitDepthConstraint ends at 8, and monochrome beats
    // 4:2:2 and 4:2:0.
    if (idc == 4 || idc == 5 || compatible[4] || compatible[5]) {
        entry->bitDepthConstraint = 16;
        if (xReadFlag(prefix + "max_12bit_constraint_flag", record))
            entry->bitDepthConstraint = 12;
        if (xReadFlag(prefix + "max_10bit_constraint_flag", record))
            entry->bitDepthConstraint = 10;
        if (xReadFlag(prefix + "max_8bit_constraint_flag", record))
            entry->bitDepthConstraint = 8;
        entry->chromaFormatConstraint = 3;
        if (xReadFlag(prefix + "max_422chroma_constraint_flag", record))
            entry->chromaFormatConstraint = 2;
        if (xReadFlag(prefix + "max_420chroma_constraint_flag", record))
            entry->chromaFormatConstraint = 1;
        if (xReadFlag(prefix + "max_monochrome_constraint_flag", record))
            entry->chromaFormatConstraint = 0;
        entry->intraConstraintFlag = xReadFlag(prefix + "intra_constraint_flag", record);
        entry->onePictureOnlyConstraintFlag = xReadFlag(prefix + "one_picture_only_constraint_flag", record);
        entry->lowerBitRateConstraintFlag = xReadFlag(prefix + "lower_bit_rate_constraint_flag", record);
        xReadCode(16, prefix + "reserved_zero_34bits[0..15]", record);
        xReadCode(16, prefix + "reserved_zero_34bits[16..31]", record);
        xReadCode(2, prefix + "reserved_zero_34bits[32..33]", record);
    } else {
        // Profiles outside that test get fixed limits: 10 bits for idc 2, 8 otherwise, and chroma
        // format 1; onePictureOnlyConstraintFlag is not assigned in this branch.
        entry->bitDepthConstraint = idc == 2 ? 10 : 8;
        entry->chromaFormatConstraint = 1;
        entry->intraConstraintFlag = false;
        entry->lowerBitRateConstraintFlag = true;
        xReadCode(16, prefix + "reserved_zero_43bits[0..15]", record);
        xReadCode(16, prefix + "reserved_zero_43bits[16..31]", record);
        xReadCode(11, prefix + "reserved_zero_43bits[32..42]", record);
    }
    // inbld_flag for profiles 1 to 5, a reserved bit otherwise; one name for both.
    xReadFlag(prefix + "inbld_flag", record);
}

// The VPS form passes nullptr as the record, where the SPS form passes sps->record.
void TDecCavlc::parseHrdParametersVPS(TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1)
{
    xParseHrdParameters(hrd, commonInfPresentFlag, maxNumSubLayersMinus1, nullptr);
}
