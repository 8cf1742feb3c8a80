#pragma once
// Picture parameter set: the values read from a PPS NAL unit and the unit's
// syntax record.

#include <cstdint>
#include <vector>

#include "common/ParameterSetLimits.h"
#include "common/SyntaxRecord.h"
#include "common/TComScalingList.h"

class TComSPS;

struct ChromaQpOffsetEntry {
    int32_t cbOffset = 0;
    int32_t crOffset = 0;
};

struct PpsRangeExtension {
    int32_t log2MaxTransformSkipBlockSize = 2;
    bool crossComponentPredictionEnabledFlag = false;
    int32_t diffCuChromaQpOffsetDepth = 0;
    int32_t chromaQpOffsetListLen = 0;
    ChromaQpOffsetEntry chromaQpAdjTable[MAX_CHROMA_QP_OFFSET_ENTRIES]; // entry 0: no offset
    int32_t log2SaoOffsetScale[MAX_NUM_CHANNEL_TYPE] = {};

    // Entry 1..6; the list length grows to the entry's index.
    void setChromaQpOffsetListEntry(int entry, int32_t cbOffset, int32_t crOffset)
    {
        if (entry < 1 || entry >= MAX_CHROMA_QP_OFFSET_ENTRIES)
            return;
        chromaQpAdjTable[entry].cbOffset = cbOffset;
        chromaQpAdjTable[entry].crOffset = crOffset;
        if (chromaQpOffsetListLen < entry)
            chromaQpOffsetListLen = entry;
    }
    void clearChromaQpOffsetList() { chromaQpOffsetListLen = 0; }
};

class TComPPS {
public:
    virtual ~TComPPS() = default;

    int32_t ppsId = 0;
    int32_t spsId = 0;
    int32_t picInitQPMinus26 = 0;
    bool useDQP = false; // cu_qp_delta_enabled_flag
    bool constrainedIntraPred = false;
    bool sliceChromaQpFlag = false; // pps_slice_chroma_qp_offsets_present_flag
    uint32_t maxCuDQPDepth = 0; // diff_cu_qp_delta_depth, 0 when cu QP delta is off
    int32_t chromaQpOffset[2] = {}; // Cb, Cr
    uint32_t numRefIdxL0DefaultActive = 1;
    uint32_t numRefIdxL1DefaultActive = 1;
    bool useWP = false; // weighted_pred_flag
    bool useWPBiPred = false; // weighted_bipred_flag
    bool outputFlagPresentFlag = false;
    bool transquantBypassEnabledFlag = false;
    bool useTransformSkip = false;
    bool dependentSliceSegmentsEnabledFlag = false;
    bool tilesEnabledFlag = false;
    bool entropyCodingSyncEnabledFlag = false;
    bool loopFilterAcrossTilesEnabledFlag = true;
    bool uniformSpacingFlag = false;
    int32_t numTileColumnsMinus1 = 0;
    int32_t numTileRowsMinus1 = 0;
    std::vector<int32_t> tileColumnWidth; // in CTUs, explicit spacing only
    std::vector<int32_t> tileRowHeight;
    bool signDataHidingEnabledFlag = false;
    bool cabacInitPresentFlag = false;
    bool sliceHeaderExtensionPresentFlag = false;
    bool loopFilterAcrossSlicesEnabledFlag = false;
    bool deblockingFilterControlPresentFlag = false;
    bool deblockingFilterOverrideEnabledFlag = false;
    bool ppsDeblockingFilterDisabledFlag = false;
    int32_t deblockingFilterBetaOffsetDiv2 = 0;
    int32_t deblockingFilterTcOffsetDiv2 = 0;
    bool scalingListPresentFlag = false;
    TComScalingList scalingList;
    bool listsModificationPresentFlag = false;
    uint32_t log2ParallelMergeLevelMinus2 = 0;
    int32_t numExtraSliceHeaderBits = 0;
    PpsRangeExtension rangeExtension;
    SyntaxRecord record;
};

// True when the PPS's values that depend on the picture size and coding block
// sizes are usable with the SPS: tile columns and rows fit the picture (and
// explicit sizes do not exceed it), the cu QP delta depth, transform skip size
// and parallel merge level stay within the coding block sizes.
bool ppsFitsSps(const TComPPS& pps, const TComSPS& sps);
