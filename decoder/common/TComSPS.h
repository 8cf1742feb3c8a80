/*
 * Plain value holders. TComSPS keeps sizes and flags as public fields with the defaults below, and
 * groups the range-extension flags in SpsRangeExtension. Its only logic maps chromaFormatIdc to
 * the chroma subsampling factors.
 */
#pragma once
// Sequence parameter set: the values read from an SPS NAL unit, the values
// derived from them, and the unit's syntax record.

#include <cstdint>

#include "common/ParameterSetLimits.h"
#include "common/SyntaxRecord.h"
#include "common/TComReferencePictureSet.h"
#include "common/TComScalingList.h"
#include "common/TComVPS.h"
#include "common/TComVUI.h"

// Index into rdpcmEnabledFlag: implicit RDPCM at 0, explicit at 1. The last value is the count.
enum RdpcmMode : int {
    RDPCM_SIGNAL_IMPLICIT = 0,
    RDPCM_SIGNAL_EXPLICIT = 1,
    NUMBER_OF_RDPCM_SIGNALLING_MODES = 2
};

// Range-extension flags, all off by default.
struct SpsRangeExtension {
    bool transformSkipRotationEnabledFlag = false;
    bool transformSkipContextEnabledFlag = false;
    bool rdpcmEnabledFlag[NUMBER_OF_RDPCM_SIGNALLING_MODES] = {};
    bool extendedPrecisionProcessingFlag = false;
    bool intraSmoothingDisabledFlag = false;
    bool highPrecisionOffsetsEnabledFlag = false;
    bool persistentRiceAdaptationEnabledFlag = false;
    bool cabacBypassAlignmentEnabledFlag = false;
};

class TComSPS {
public:
    virtual ~TComSPS() = default;

    int32_t spsId = 0;
    int32_t vpsId = 0;
    int32_t chromaFormatIdc = 1; // always 0..3
    uint32_t maxTLayers = 1; // 1..MAX_TLAYER
    uint32_t picWidthInLumaSamples = 352;
    uint32_t picHeightInLumaSamples = 288;
    uint32_t log2MinCodingBlockSize = 0;
    uint32_t log2DiffMaxMinCodingBlockSize = 0;
    uint32_t maxCUWidth = 32;
    uint32_t maxCUHeight = 32;
    uint32_t maxTotalCUDepth = 3; // includes the extra depth below the minimum CU
    CroppingWindow conformanceWindow; // in luma samples
    // Short-term sets carried by the SPS. TComRPSList::create sizes the list, and each set starts
    // empty.
    TComRPSList rpsList;
    bool longTermRefsPresent = false;
    bool spsTemporalMvpEnabledFlag = false;
    uint32_t numReorderPics[MAX_TLAYER] = {};
    int32_t quadtreeTULog2MaxSize = 0;
    int32_t quadtreeTULog2MinSize = 0;
    uint32_t quadtreeTUMaxDepthInter = 0; // max_transform_hierarchy_depth_inter + 1
    uint32_t quadtreeTUMaxDepthIntra = 0; // max_transform_hierarchy_depth_intra + 1
    bool pcmEnabledFlag = false;
    uint32_t pcmLog2MaxSize = 5;
    uint32_t pcmLog2MinSize = 7;
    bool useAMP = false;
    // Indexed by channel type, luma first, then chroma. qpBDOffset defaults to zero whatever these
    // depths are.
    int32_t bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
    int32_t qpBDOffset[MAX_NUM_CHANNEL_TYPE] = {};
    uint32_t pcmBitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
    bool pcmFilterDisableFlag = false;
    uint32_t bitsForPOC = 8;
    uint32_t numLongTermRefPicSPS = 0;
    uint32_t ltRefPicPocLsbSps[MAX_NUM_LONG_TERM_REF_PICS_SPS] = {};
    bool usedByCurrPicLtSPSFlag[MAX_NUM_LONG_TERM_REF_PICS_SPS] = {};
    uint32_t maxTrSize = 32;
    bool useSAO = false;
    bool temporalIdNestingFlag = false;
    bool scalingListEnabledFlag = false;
    bool scalingListPresentFlag = false;
    TComScalingList scalingList;
    uint32_t maxDecPicBuffering[MAX_TLAYER] = { 1, 1, 1, 1, 1, 1, 1 };
    uint32_t maxLatencyIncrease[MAX_TLAYER] = {}; // sps_max_latency_increase_plus1 as coded
    bool useStrongIntraSmoothing = false;
    bool vuiParametersPresentFlag = false;
    TComVUI vuiParameters;
    SpsRangeExtension rangeExtension;
    ProfileLevelSet ptl;
    SyntaxRecord record;

    // The & 3 keeps the table index in range even for a bad chromaFormatIdc; for example, 5 reads
    // entry 1.
    int subWidthC() const { return kSubWidthC[chromaFormatIdc & 3]; }
    int subHeightC() const { return kSubHeightC[chromaFormatIdc & 3]; }
};
