/*
 * Holds parsed timing information and hrd_parameters() values as plain fields with defaults, for
 * the VPS and the VUI. Per-sub-layer values sit in HrdSubLayer, one per temporal layer up to
 * MAX_TLAYER. Its CPB tables are indexed first by CPB index, then by HrdKind (NAL or VCL). Minus1
 * and Minus2 fields hold values as they are coded, so users must add the offset back.
 */
#pragma once
// Timing information and hrd_parameters() of the VPS and the VUI.

#include <cstdint>

#include "common/ParameterSetLimits.h"

struct TimingParams {
    bool timingInfoPresentFlag = false;
    uint32_t numUnitsInTick = 1001;
    uint32_t timeScale = 60000;
    bool pocProportionalToTimingFlag = false;
    int32_t numTicksPocDiffOneMinus1 = 0;
};

// HRD_KINDS counts the two kinds and sizes the second dimension of the CPB tables.
enum HrdKind : int { HRD_NAL = 0, HRD_VCL = 1, HRD_KINDS = 2 };

struct HrdSubLayer {
    bool fixedPicRateFlag = false; // fixed_pic_rate_general_flag
    bool fixedPicRateWithinCvsFlag = false;
    uint32_t picDurationInTcMinus1 = 0; // elemental_duration_in_tc_minus1
    bool lowDelayHrdFlag = false;
    uint32_t cpbCntMinus1 = 0;
    // Rows beyond cpbCntMinus1 keep their zero defaults.
    uint32_t bitRateValueMinus1[MAX_CPB_CNT][HRD_KINDS] = {};
    uint32_t cpbSizeValueMinus1[MAX_CPB_CNT][HRD_KINDS] = {};
    uint32_t cpbSizeDuValueMinus1[MAX_CPB_CNT][HRD_KINDS] = {};
    bool cbrFlag[MAX_CPB_CNT][HRD_KINDS] = {};
    uint32_t bitRateDuValueMinus1[MAX_CPB_CNT][HRD_KINDS] = {};
};

class TComHRD {
public:
    virtual ~TComHRD() = default;

    bool nalHrdParametersPresentFlag = false;
    bool vclHrdParametersPresentFlag = false;
    bool subPicHrdParamsPresentFlag = false;
    uint32_t tickDivisorMinus2 = 0;
    uint32_t duCpbRemovalDelayIncrementLengthMinus1 = 0;
    bool subPicCpbParamsInPicTimingSEIFlag = false;
    uint32_t dpbOutputDelayDuLengthMinus1 = 0;
    uint32_t bitRateScale = 0;
    uint32_t cpbSizeScale = 0;
    uint32_t cpbSizeDuScale = 0;
    uint32_t initialCpbRemovalDelayLengthMinus1 = 0;
    uint32_t auCpbRemovalDelayLengthMinus1 = 0;
    uint32_t dpbOutputDelayLengthMinus1 = 0;
    HrdSubLayer subLayers[MAX_TLAYER];
};
