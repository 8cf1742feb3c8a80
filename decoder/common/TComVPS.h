/*
 * Holds parsed video parameter set values: per-temporal-layer reordering and buffering limits, HRD
 * parameter lists, layer-set membership, timing, and a profile/tier/level set whose entry type the
 * SPS reuses.
 */
#pragma once
// Video parameter set and the profile/tier/level structure it shares with
// the SPS.

#include <cstdint>
#include <vector>

#include "common/ParameterSetLimits.h"
#include "common/SyntaxRecord.h"
#include "common/TComHRD.h"

struct ProfileLevelEntry {
    int32_t profileSpace = 0;
    int32_t tierFlag = 0; // 0 Main, 1 High
    int32_t profileIdc = 0;
    // One flag per profile index 0 to 31.
    bool profileCompatibilityFlag[32] = {};
    int32_t levelIdc = 0; // 30 x level number
    bool progressiveSourceFlag = false;
    bool interlacedSourceFlag = false;
    bool nonPackedConstraintFlag = false;
    bool frameOnlyConstraintFlag = false;
    int32_t bitDepthConstraint = 0; // 8, 10, 12 or 16
    int32_t chromaFormatConstraint = 0; // 0 = 4:0:0 ... 3 = 4:4:4
    bool intraConstraintFlag = false;
    bool onePictureOnlyConstraintFlag = false;
    bool lowerBitRateConstraintFlag = false;
};

struct ProfileLevelSet {
    ProfileLevelEntry general;
    ProfileLevelEntry subLayer[MAX_SUB_LAYER_PTL];
    bool subLayerProfilePresentFlag[MAX_SUB_LAYER_PTL] = {};
    bool subLayerLevelPresentFlag[MAX_SUB_LAYER_PTL] = {};
};

class TComVPS {
public:
    // The virtual destructor lets a derived object be deleted through a TComVPS pointer.
    virtual ~TComVPS() = default;

    int32_t vpsId = 0;
    uint32_t maxTLayers = 1;
    uint32_t maxLayers = 1;
    bool temporalIdNestingFlag = false;
    uint32_t numReorderPics[MAX_TLAYER] = {};
    // Seven initial values of 1; any elements beyond the seventh are zero-initialised, and
    // MAX_TLAYER below 7 would not compile.
    uint32_t maxDecPicBuffering[MAX_TLAYER] = { 1, 1, 1, 1, 1, 1, 1 };
    uint32_t maxLatencyIncrease[MAX_TLAYER] = {}; // vps_max_latency_increase_plus1 as coded
    uint32_t numHrdParameters = 0;
    uint32_t maxNuhReservedZeroLayerId = 0; // vps_max_layer_id
    std::vector<TComHRD> hrdParameters;
    std::vector<uint32_t> hrdOpSetIdx; // hrd_layer_set_idx
    std::vector<bool> cprmsPresentFlag;
    uint32_t numOpSets = 1; // vps_num_layer_sets_minus1 + 1
    // Indexed as [layer set][layer ID].
    bool layerIdIncludedFlag[MAX_VPS_LAYER_SETS][MAX_VPS_LAYER_IDS] = {};
    ProfileLevelSet ptl;
    TimingParams timingInfo;
    // The rows of the parse that filled this object.
    SyntaxRecord record;
};
