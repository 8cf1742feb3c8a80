/*
 * Declares a polymorphic message model. Every class derives from SEI and answers payloadType with
 * one fixed constant, so code holding an SEIMessages vector can switch on that value and cast to
 * the matching class. Messages are owned through unique_ptr, nested ones included. Fields start at
 * zero, false or empty, except the display orientation cancel flag. The name lookup and the hash
 * text are implemented in SEIMessages.cpp.
 */
#pragma once
// SEI messages: one class per payload type the reader parses, each holding
// the fields of its payload syntax.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Abstract base: it cannot be created on its own, and each concrete message overrides payloadType.
class SEI {
public:
    // The gaps in the numbering are real: 7, 8 and 10 to 14, among others, have no entry, and
    // seiPayloadTypeName reports such numbers as "Unknown".
    enum PayloadType : int {
        BUFFERING_PERIOD = 0,
        PICTURE_TIMING = 1,
        PAN_SCAN_RECT = 2,
        FILLER_PAYLOAD = 3,
        USER_DATA_REGISTERED_ITU_T_T35 = 4,
        USER_DATA_UNREGISTERED = 5,
        RECOVERY_POINT = 6,
        SCENE_INFO = 9,
        FULL_FRAME_SNAPSHOT = 15,
        PROGRESSIVE_REFINEMENT_SEGMENT_START = 16,
        PROGRESSIVE_REFINEMENT_SEGMENT_END = 17,
        FILM_GRAIN_CHARACTERISTICS = 19,
        POST_FILTER_HINT = 22,
        TONE_MAPPING_INFO = 23,
        FRAME_PACKING = 45,
        DISPLAY_ORIENTATION = 47,
        SOP_DESCRIPTION = 128,
        ACTIVE_PARAMETER_SETS = 129,
        DECODING_UNIT_INFO = 130,
        TEMPORAL_LEVEL0_INDEX = 131,
        DECODED_PICTURE_HASH = 132,
        SCALABLE_NESTING = 133,
        REGION_REFRESH_INFO = 134,
        NO_DISPLAY = 135,
        TIME_CODE = 136,
        MASTERING_DISPLAY_COLOUR_VOLUME = 137,
        SEGM_RECT_FRAME_PACKING = 138,
        TEMP_MOTION_CONSTRAINED_TILE_SETS = 139,
        CHROMA_SAMPLING_FILTER_HINT = 140,
        KNEE_FUNCTION_INFO = 141,
    };

    // Virtual, so destroying a message through unique_ptr<SEI> runs the derived destructor and
    // frees its vectors and nested messages.
    virtual ~SEI() = default;
    // Each subclass returns a single constant, so the value tells which derived class a
    // static_cast may target.
    virtual PayloadType payloadType() const = 0;

    // Not derived from the parsed fields. It stays 0 until the reader sets it.
    uint32_t payloadSize = 0; // bytes, as framed in the NAL unit
};

using SEIMessages = std::vector<std::unique_ptr<SEI>>;

// "Buffering period", "Decoded picture hash", ... or "Unknown".
const char* seiPayloadTypeName(uint32_t payloadType);

// The four delay values of one entry, grouped so the buffering period can keep a list of them per
// HRD kind.
struct CpbRemovalDelays {
    uint32_t initialCpbRemovalDelay = 0;
    uint32_t initialCpbRemovalOffset = 0;
    uint32_t initialAltCpbRemovalDelay = 0;
    uint32_t initialAltCpbRemovalOffset = 0;
};

class SEIBufferingPeriod : public SEI {
public:
    PayloadType payloadType() const override { return BUFFERING_PERIOD; }
    uint32_t bpSeqParameterSetId = 0;
    bool rapCpbParamsPresentFlag = false;
    uint32_t cpbDelayOffset = 0;
    uint32_t dpbDelayOffset = 0;
    bool concatenationFlag = false;
    uint32_t auCpbRemovalDelayDelta = 0; // au_cpb_removal_delay_delta_minus1 + 1
    // The NAL and VCL lists are separate vectors with no size tie between them or to any count
    // field here.
    std::vector<CpbRemovalDelays> nalDelays;
    std::vector<CpbRemovalDelays> vclDelays;
};

class SEIPictureTiming : public SEI {
public:
    PayloadType payloadType() const override { return PICTURE_TIMING; }
    uint32_t picStruct = 0;
    uint32_t sourceScanType = 0;
    bool duplicateFlag = false;
    uint32_t auCpbRemovalDelay = 0; // au_cpb_removal_delay_minus1 + 1
    uint32_t picDpbOutputDelay = 0;
    uint32_t picDpbOutputDuDelay = 0;
    uint32_t numDecodingUnitsMinus1 = 0;
    bool duCommonCpbRemovalDelayFlag = false;
    uint32_t duCommonCpbRemovalDelayMinus1 = 0;
    // Parallel per decoding unit with duCpbRemovalDelayMinus1. Nothing in this class keeps their
    // sizes equal or tied to numDecodingUnitsMinus1.
    std::vector<uint32_t> numNalusInDuMinus1;
    std::vector<uint32_t> duCpbRemovalDelayMinus1;
};

class SEIuserDataUnregistered : public SEI {
public:
    PayloadType payloadType() const override { return USER_DATA_UNREGISTERED; }
    // A fixed 16-byte identifier, zero-initialised. userData grows with whatever follows it.
    uint8_t uuid[16] = {};
    std::vector<uint8_t> userData;
};

class SEIRecoveryPoint : public SEI {
public:
    PayloadType payloadType() const override { return RECOVERY_POINT; }
    // Signed, unlike most counts here, so it can hold a negative value.
    int32_t recoveryPocCnt = 0;
    bool exactMatchingFlag = false;
    bool brokenLinkFlag = false;
};

class SEIToneMappingInfo : public SEI {
public:
    PayloadType payloadType() const override { return TONE_MAPPING_INFO; }
    uint32_t toneMapId = 0;
    bool toneMapCancelFlag = false;
    bool toneMapPersistenceFlag = false;
    uint32_t codedDataBitDepth = 0;
    uint32_t targetBitDepth = 0;
    uint32_t modelId = 0;
    uint32_t minValue = 0;
    uint32_t maxValue = 0;
    uint32_t sigmoidMidpoint = 0;
    uint32_t sigmoidWidth = 0;
    // numPivots is a separate field. The pivot vectors and startOfCodedInterval carry their own
    // sizes and are not resized by it.
    std::vector<uint32_t> startOfCodedInterval;
    uint32_t numPivots = 0;
    std::vector<uint32_t> codedPivotValue;
    std::vector<uint32_t> targetPivotValue;
    uint32_t cameraIsoSpeedIdc = 0;
    uint32_t cameraIsoSpeedValue = 0;
    uint32_t exposureIndexIdc = 0;
    uint32_t exposureIndexValue = 0;
    bool exposureCompensationValueSignFlag = false;
    uint32_t exposureCompensationValueNumerator = 0;
    uint32_t exposureCompensationValueDenomIdc = 0;
    uint32_t refScreenLuminanceWhite = 0;
    uint32_t extendedRangeWhiteLevel = 0;
    uint32_t nominalBlackLevelLumaCodeValue = 0;
    uint32_t nominalWhiteLevelLumaCodeValue = 0;
    uint32_t extendedWhiteLevelLumaCodeValue = 0;
};

class SEIFramePacking : public SEI {
public:
    PayloadType payloadType() const override { return FRAME_PACKING; }
    uint32_t arrangementId = 0;
    bool arrangementCancelFlag = false;
    uint32_t arrangementType = 0;
    bool quincunxSamplingFlag = false;
    uint32_t contentInterpretationType = 0;
    bool spatialFlippingFlag = false;
    bool frame0FlippedFlag = false;
    bool fieldViewsFlag = false;
    bool currentFrameIsFrame0Flag = false;
    bool frame0SelfContainedFlag = false;
    bool frame1SelfContainedFlag = false;
    uint32_t frame0GridPositionX = 0;
    uint32_t frame0GridPositionY = 0;
    uint32_t frame1GridPositionX = 0;
    uint32_t frame1GridPositionY = 0;
    uint32_t arrangementReservedByte = 0;
    bool arrangementPersistenceFlag = false;
    bool upsampledAspectRatioFlag = false;
};

class SEIDisplayOrientation : public SEI {
public:
    PayloadType payloadType() const override { return DISPLAY_ORIENTATION; }
    // Defaults to true, unlike every other flag in these classes, so a default-constructed
    // orientation message reads as a cancellation.
    bool cancelFlag = true;
    bool horFlip = false;
    bool verFlip = false;
    uint32_t anticlockwiseRotation = 0;
    bool persistenceFlag = false;
};

class SEISOPDescription : public SEI {
public:
    PayloadType payloadType() const override { return SOP_DESCRIPTION; }
    uint32_t sopSeqParameterSetId = 0;
    uint32_t numEntriesInSopMinus1 = 0;
    // Four parallel vectors, one element per SOP entry. sopPocDelta alone is signed, since POC
    // deltas can be negative.
    std::vector<uint32_t> sopVclNut;
    std::vector<uint32_t> sopTemporalId;
    std::vector<uint32_t> sopShortTermRpsIdx;
    std::vector<int32_t> sopPocDelta;
};

class SEIActiveParameterSets : public SEI {
public:
    PayloadType payloadType() const override { return ACTIVE_PARAMETER_SETS; }
    uint32_t activeVPSId = 0;
    bool selfContainedCvsFlag = false;
    bool noParameterSetUpdateFlag = false;
    uint32_t numSpsIdsMinus1 = 0;
    // Holds the listed SPS ids. Its size is independent of numSpsIdsMinus1 as far as this class
    // goes.
    std::vector<uint32_t> activeSeqParameterSetId;
};

class SEIDecodingUnitInfo : public SEI {
public:
    PayloadType payloadType() const override { return DECODING_UNIT_INFO; }
    uint32_t decodingUnitIdx = 0;
    uint32_t duSptCpbRemovalDelay = 0;
    bool dpbOutputDuDelayPresentFlag = false;
    uint32_t picSptDpbOutputDuDelay = 0;
};

class SEITemporalLevel0Index : public SEI {
public:
    PayloadType payloadType() const override { return TEMPORAL_LEVEL0_INDEX; }
    uint32_t tl0Idx = 0;
    uint32_t rapIdx = 0;
};

class SEIScalableNesting : public SEI {
public:
    PayloadType payloadType() const override { return SCALABLE_NESTING; }
    bool bitStreamSubsetFlag = false;
    bool nestingOpFlag = false;
    bool defaultOpFlag = false;
    uint32_t nestingNumOpsMinus1 = 0;
    // Parallel per operation point with nestingOpIdx.
    std::vector<uint32_t> nestingMaxTemporalIdPlus1;
    std::vector<uint32_t> nestingOpIdx;
    bool allLayersFlag = false;
    uint32_t nestingNoOpMaxTemporalIdPlus1 = 0;
    uint32_t nestingNumLayersMinus1 = 0;
    std::vector<uint32_t> nestingLayerId;
    // Owns the nested messages. Because it holds unique_ptr, SEIScalableNesting can be moved but
    // not copied, and destroying it destroys every nested message.
    SEIMessages nestedSEIs;
};

// Region refresh information.
class SEIGradualDecodingRefreshInfo : public SEI {
public:
    PayloadType payloadType() const override { return REGION_REFRESH_INFO; }
    bool gdrForegroundFlag = false; // refreshed_region_flag
};

class SEINoDisplay : public SEI {
public:
    PayloadType payloadType() const override { return NO_DISPLAY; }
};

// One clock time stamp. timeOffsetValue is signed, while the counters and the H/M/S fields are
// unsigned.
struct TComSEITimeSet {
    bool clockTimeStampFlag = false;
    bool numUnitFieldBasedFlag = false;
    uint32_t countingType = 0;
    bool fullTimeStampFlag = false;
    bool discontinuityFlag = false;
    bool cntDroppedFlag = false;
    uint32_t numberOfFrames = 0;
    uint32_t secondsValue = 0;
    uint32_t minutesValue = 0;
    uint32_t hoursValue = 0;
    bool secondsFlag = false;
    bool minutesFlag = false;
    bool hoursFlag = false;
    uint32_t timeOffsetLength = 0;
    int32_t timeOffsetValue = 0;
};

class SEITimeCode : public SEI {
public:
    PayloadType payloadType() const override { return TIME_CODE; }
    uint32_t numClockTs = 0;
    // Three fixed slots, initialised from TComSEITimeSet's member defaults. numClockTs is stored
    // beside them, not enforced against them.
    TComSEITimeSet timeSetArray[3];
};

class SEIMasteringDisplayColourVolume : public SEI {
public:
    PayloadType payloadType() const override { return MASTERING_DISPLAY_COLOUR_VOLUME; }
    uint32_t primaries[3][2] = {}; // x, y per primary
    uint32_t whitePoint[2] = {};
    uint32_t maxLuminance = 0;
    uint32_t minLuminance = 0;
};

class SEISegmentedRectFramePacking : public SEI {
public:
    PayloadType payloadType() const override { return SEGM_RECT_FRAME_PACKING; }
    bool arrangementCancelFlag = false;
    uint32_t contentInterpretationType = 0;
    bool arrangementPersistenceFlag = false;
};

struct MctsTileSet {
    uint32_t mctsId = 0;
    bool displayTileSetFlag = false;
    // Parallel vectors, one top-left and bottom-right tile index pair per rectangle of the set.
    std::vector<uint32_t> topLeftTileIndex;
    std::vector<uint32_t> bottomRightTileIndex;
    bool exactSampleValueMatchFlag = false;
    bool mctsTierLevelIdcPresentFlag = false;
    bool mctsTierFlag = false;
    uint32_t mctsLevelIdc = 0;
};

class SEITempMotionConstrainedTileSets : public SEI {
public:
    PayloadType payloadType() const override { return TEMP_MOTION_CONSTRAINED_TILE_SETS; }
    bool mcAllTilesExactSampleValueMatchFlag = false;
    bool eachTileOneTileSetFlag = false;
    bool limitedTileSetDisplayFlag = false;
    // One MctsTileSet per tile set, each with its own id and rectangles.
    std::vector<MctsTileSet> tileSets;
    bool maxMctsTierLevelIdcPresentFlag = false;
    bool maxMctsTierFlag = false;
    uint32_t maxMctsLevelIdc = 0;
};

class SEIChromaSamplingFilterHint : public SEI {
public:
    PayloadType payloadType() const override { return CHROMA_SAMPLING_FILTER_HINT; }
    uint32_t verChromaFilterIdc = 0;
    uint32_t horChromaFilterIdc = 0;
    bool verFilteringFieldProcessingFlag = false;
    uint32_t targetFormatIdc = 0;
    std::vector<std::vector<int32_t>> verFilterCoeff; // per filter, its taps
    std::vector<std::vector<int32_t>> horFilterCoeff;
};

class SEIKneeFunctionInfo : public SEI {
public:
    PayloadType payloadType() const override { return KNEE_FUNCTION_INFO; }
    uint32_t kneeId = 0;
    bool kneeCancelFlag = false;
    bool kneePersistenceFlag = false;
    uint32_t kneeInputDrange = 0;
    uint32_t kneeInputDispLuminance = 0;
    uint32_t kneeOutputDrange = 0;
    uint32_t kneeOutputDispLuminance = 0;
    uint32_t kneeNumKneePointsMinus1 = 0;
    // Parallel input and output points of the knee function, independent of
    // kneeNumKneePointsMinus1 here.
    std::vector<uint32_t> kneeInputKneePoint;
    std::vector<uint32_t> kneeOutputKneePoint;
};

// The first three values match the method numbering noted on SEIDecodedPictureHash::method.
// HASHTYPE_NONE marks no usable method: planeHash returns an empty vector for it, and hashLength
// gives 0.
enum HashType : int { HASHTYPE_MD5 = 0, HASHTYPE_CRC = 1, HASHTYPE_CHECKSUM = 2, HASHTYPE_NONE = 3 };

class SEIDecodedPictureHash : public SEI {
public:
    PayloadType payloadType() const override { return DECODED_PICTURE_HASH; }
    // Stays HASHTYPE_NONE until set, so a default message expects zero bytes per component.
    HashType method = HASHTYPE_NONE; // hash_type 0 MD5, 1 CRC, 2 checksum
    // The raw number, kept apart from method, so it still holds a value that method does not
    // cover.
    uint32_t hashType = 0; // as coded
    // One hash per colour component, its bytes most significant first:
    // 16 for MD5, 2 for CRC, 4 for checksum.
    std::vector<std::vector<uint8_t>> pictureHash;

    // Expected byte count per component. For example, a three-component MD5 hash holds 3 x 16 = 48
    // bytes. Any value outside the three methods gives 0.
    static int hashLength(HashType method)
    {
        return method == HASHTYPE_MD5 ? 16 : method == HASHTYPE_CRC ? 2 : method == HASHTYPE_CHECKSUM ? 4 : 0;
    }
    // The hash of a component as lower-case hexadecimal text.
    std::string hashText(size_t component) const;
};
