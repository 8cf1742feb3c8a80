// Payload syntax of each SEI message the reader parses.

#include <algorithm>
#include <memory>

#include "dec/SEIReader.h"

namespace {

// Length of a u(v) field from its coded "length minus 1".
uint32_t fieldLength(uint32_t lengthMinus1) { return std::min<uint32_t>(lengthMinus1 + 1, 32); }

} // namespace

// The field lengths come from the HRD of the SPS passed in; bpSeqParameterSetId is stored but does
// not pick the SPS.
SEI* SEIReader::xParseBufferingPeriod(const TComSPS& sps)
{
    const TComHRD& hrd = sps.vuiParameters.hrdParameters;
    auto sei = std::make_unique<SEIBufferingPeriod>();
    sei->bpSeqParameterSetId = readUnsignedExpGolomb();
    // With sub-picture HRD parameters this flag is not coded and keeps its default.
    if (!hrd.subPicHrdParamsPresentFlag)
        sei->rapCpbParamsPresentFlag = readFlag();
    if (sei->rapCpbParamsPresentFlag) {
        sei->cpbDelayOffset = readFixedLength(fieldLength(hrd.auCpbRemovalDelayLengthMinus1));
        sei->dpbDelayOffset = readFixedLength(fieldLength(hrd.dpbOutputDelayLengthMinus1));
    }
    sei->concatenationFlag = readFlag();
    // Coded as the delta minus 1 and stored as the delta.
    sei->auCpbRemovalDelayDelta = readFixedLength(fieldLength(hrd.auCpbRemovalDelayLengthMinus1)) + 1;

    // Each HRD kind that is present gets cpbCount entries, a count taken from sub-layer 0.
    const uint32_t cpbCount = hrd.subLayers[0].cpbCntMinus1 + 1;
    const uint32_t delayLength = fieldLength(hrd.initialCpbRemovalDelayLengthMinus1);
    for (int kind = 0; kind < HRD_KINDS; kind++) {
        const bool present
            = kind == HRD_NAL ? hrd.nalHrdParametersPresentFlag : hrd.vclHrdParametersPresentFlag;
        if (!present)
            continue;
        std::vector<CpbRemovalDelays>& delays = kind == HRD_NAL ? sei->nalDelays : sei->vclDelays;
        delays.resize(cpbCount);
        for (CpbRemovalDelays& entry : delays) {
            entry.initialCpbRemovalDelay = readFixedLength(delayLength);
            entry.initialCpbRemovalOffset = readFixedLength(delayLength);
            // The alternative delay and offset are coded when either flag is set.
            if (hrd.subPicHrdParamsPresentFlag || sei->rapCpbParamsPresentFlag) {
                entry.initialAltCpbRemovalDelay = readFixedLength(delayLength);
                entry.initialAltCpbRemovalOffset = readFixedLength(delayLength);
            }
        }
    }
    return sei.release();
}

SEI* SEIReader::xParsePictureTiming(const TComSPS& sps)
{
    const TComVUI& vui = sps.vuiParameters;
    const TComHRD& hrd = vui.hrdParameters;
    auto sei = std::make_unique<SEIPictureTiming>();
    // The three frame-field fields are read only when the VUI signals them.
    if (vui.frameFieldInfoPresentFlag) {
        sei->picStruct = readFixedLength(4);
        sei->sourceScanType = readFixedLength(2);
        sei->duplicateFlag = readFlag();
    }
    if (vui.hrdParametersPresentFlag
        && (hrd.nalHrdParametersPresentFlag || hrd.vclHrdParametersPresentFlag)) {
        // Stored as the coded value plus 1, like auCpbRemovalDelayDelta.
        sei->auCpbRemovalDelay = readFixedLength(fieldLength(hrd.auCpbRemovalDelayLengthMinus1)) + 1;
        sei->picDpbOutputDelay = readFixedLength(fieldLength(hrd.dpbOutputDelayLengthMinus1));
        if (hrd.subPicHrdParamsPresentFlag)
            sei->picDpbOutputDuDelay = readFixedLength(fieldLength(hrd.dpbOutputDelayDuLengthMinus1));
        if (hrd.subPicHrdParamsPresentFlag && hrd.subPicCpbParamsInPicTimingSEIFlag) {
            sei->numDecodingUnitsMinus1 = readUnsignedExpGolomb();
            sei->duCommonCpbRemovalDelayFlag = readFlag();
            const uint32_t incrementLength = fieldLength(hrd.duCpbRemovalDelayIncrementLengthMinus1);
            if (sei->duCommonCpbRemovalDelayFlag)
                sei->duCommonCpbRemovalDelayMinus1 = readFixedLength(incrementLength);
            // The sum is formed in 64 bits, so a coded 4294967295 does not wrap to 0; it is then
            // capped at the bits left.
            const uint32_t units = xBoundedCount(uint64_t(sei->numDecodingUnitsMinus1) + 1);
            for (uint32_t i = 0; i < units; i++) {
                sei->numNalusInDuMinus1.push_back(readUnsignedExpGolomb());
                // Without a common delay, each unit but the last gets its own: 3 units give delays
                // for units 0 and 1.
                if (!sei->duCommonCpbRemovalDelayFlag && i < sei->numDecodingUnitsMinus1)
                    sei->duCpbRemovalDelayMinus1.push_back(readFixedLength(incrementLength));
            }
        }
    }
    return sei.release();
}

SEI* SEIReader::xParseUserDataUnregistered(uint32_t payloadSize)
{
    auto sei = std::make_unique<SEIuserDataUnregistered>();
    // The first 16 bytes form the uuid; a shorter payload leaves the rest of uuid as constructed
    // and has no user data. payloadSize 20 gives the uuid and 4 data bytes.
    for (uint32_t i = 0; i < 16 && i < payloadSize; i++)
        sei->uuid[i] = uint8_t(readFixedLength(8));
    if (payloadSize > 16) {
        sei->userData.reserve(payloadSize - 16);
        for (uint32_t i = 16; i < payloadSize; i++)
            sei->userData.push_back(uint8_t(readFixedLength(8)));
    }
    return sei.release();
}

SEI* SEIReader::xParseRecoveryPoint()
{
    auto sei = std::make_unique<SEIRecoveryPoint>();
    sei->recoveryPocCnt = readSignedExpGolomb();
    sei->exactMatchingFlag = readFlag();
    sei->brokenLinkFlag = readFlag();
    return sei.release();
}

SEI* SEIReader::xParseToneMappingInfo()
{
    auto sei = std::make_unique<SEIToneMappingInfo>();
    sei->toneMapId = readUnsignedExpGolomb();
    sei->toneMapCancelFlag = readFlag();
    // A cancelled tone map carries nothing more.
    if (sei->toneMapCancelFlag)
        return sei.release();
    sei->toneMapPersistenceFlag = readFlag();
    sei->codedDataBitDepth = readFixedLength(8);
    sei->targetBitDepth = readFixedLength(8);
    sei->modelId = readUnsignedExpGolomb();
    // Values are read in whole bytes, capped at 32 bits: a bit depth of 10 gives 16-bit fields.
    const uint32_t codedLength = std::min<uint32_t>(((sei->codedDataBitDepth + 7) >> 3) << 3, 32);
    const uint32_t targetLength = std::min<uint32_t>(((sei->targetBitDepth + 7) >> 3) << 3, 32);
    switch (sei->modelId) {
    case 0:
        sei->minValue = readFixedLength(32);
        sei->maxValue = readFixedLength(32);
        break;
    case 1:
        sei->sigmoidMidpoint = readFixedLength(32);
        sei->sigmoidWidth = readFixedLength(32);
        break;
    case 2: {
        // One interval start per target value, so a target bit depth of 8 gives 256 entries. From
        // 32 up the count is all ones, which xBoundedCount caps at the bits left.
        const uint64_t intervals
            = sei->targetBitDepth < 32 ? uint64_t(1) << sei->targetBitDepth : ~uint64_t(0);
        const uint32_t count = xBoundedCount(intervals);
        for (uint32_t i = 0; i < count; i++)
            sei->startOfCodedInterval.push_back(readFixedLength(codedLength));
        break;
    }
    case 3:
        sei->numPivots = readFixedLength(16);
        // The 16-bit pivot count is capped at the bits left.
        for (uint32_t i = 0, n = xBoundedCount(sei->numPivots); i < n; i++) {
            sei->codedPivotValue.push_back(readFixedLength(codedLength));
            sei->targetPivotValue.push_back(readFixedLength(targetLength));
        }
        break;
    case 4:
        sei->cameraIsoSpeedIdc = readFixedLength(8);
        // Only an idc of 255 is followed by an explicit 32-bit value, and the same holds for the
        // exposure index.
        if (sei->cameraIsoSpeedIdc == 255)
            sei->cameraIsoSpeedValue = readFixedLength(32);
        sei->exposureIndexIdc = readFixedLength(8);
        if (sei->exposureIndexIdc == 255)
            sei->exposureIndexValue = readFixedLength(32);
        sei->exposureCompensationValueSignFlag = readFlag();
        sei->exposureCompensationValueNumerator = readFixedLength(16);
        sei->exposureCompensationValueDenomIdc = readFixedLength(16);
        sei->refScreenLuminanceWhite = readFixedLength(32);
        sei->extendedRangeWhiteLevel = readFixedLength(32);
        sei->nominalBlackLevelLumaCodeValue = readFixedLength(16);
        sei->nominalWhiteLevelLumaCodeValue = readFixedLength(16);
        sei->extendedWhiteLevelLumaCodeValue = readFixedLength(16);
        break;
    // Other model ids read nothing more.
    default:
        break;
    }
    return sei.release();
}

SEI* SEIReader::xParseFramePacking()
{
    auto sei = std::make_unique<SEIFramePacking>();
    sei->arrangementId = readUnsignedExpGolomb();
    sei->arrangementCancelFlag = readFlag();
    // When cancelled, only the upsampled aspect ratio flag follows.
    if (!sei->arrangementCancelFlag) {
        sei->arrangementType = readFixedLength(7);
        sei->quincunxSamplingFlag = readFlag();
        sei->contentInterpretationType = readFixedLength(6);
        sei->spatialFlippingFlag = readFlag();
        sei->frame0FlippedFlag = readFlag();
        sei->fieldViewsFlag = readFlag();
        sei->currentFrameIsFrame0Flag = readFlag();
        sei->frame0SelfContainedFlag = readFlag();
        sei->frame1SelfContainedFlag = readFlag();
        // Grid positions are coded only without quincunx sampling and for an arrangement type
        // other than 5.
        if (!sei->quincunxSamplingFlag && sei->arrangementType != 5) {
            sei->frame0GridPositionX = readFixedLength(4);
            sei->frame0GridPositionY = readFixedLength(4);
            sei->frame1GridPositionX = readFixedLength(4);
            sei->frame1GridPositionY = readFixedLength(4);
        }
        sei->arrangementReservedByte = readFixedLength(8);
        sei->arrangementPersistenceFlag = readFlag();
    }
    sei->upsampledAspectRatioFlag = readFlag();
    return sei.release();
}

SEI* SEIReader::xParseDisplayOrientation()
{
    auto sei = std::make_unique<SEIDisplayOrientation>();
    sei->cancelFlag = readFlag();
    // A cancelled orientation carries nothing more.
    if (!sei->cancelFlag) {
        sei->horFlip = readFlag();
        sei->verFlip = readFlag();
        sei->anticlockwiseRotation = readFixedLength(16);
        sei->persistenceFlag = readFlag();
    }
    return sei.release();
}

SEI* SEIReader::xParseSOPDescription()
{
    auto sei = std::make_unique<SEISOPDescription>();
    sei->sopSeqParameterSetId = readUnsignedExpGolomb();
    sei->numEntriesInSopMinus1 = readUnsignedExpGolomb();
    // The count is summed in 64 bits and capped at the bits left.
    const uint32_t entries = xBoundedCount(uint64_t(sei->numEntriesInSopMinus1) + 1);
    for (uint32_t i = 0; i < entries; i++) {
        const uint32_t nut = readFixedLength(6);
        sei->sopVclNut.push_back(nut);
        sei->sopTemporalId.push_back(readFixedLength(3));
        // Types 19 and 20 have no RPS index coded; 0 is stored so the four vectors stay aligned
        // entry by entry.
        sei->sopShortTermRpsIdx.push_back(nut != 19 && nut != 20 ? readUnsignedExpGolomb() : 0);
        // The first entry has no POC delta coded, so 0 is stored.
        sei->sopPocDelta.push_back(i > 0 ? readSignedExpGolomb() : 0);
    }
    return sei.release();
}

SEI* SEIReader::xParseActiveParameterSets()
{
    auto sei = std::make_unique<SEIActiveParameterSets>();
    sei->activeVPSId = readFixedLength(4);
    sei->selfContainedCvsFlag = readFlag();
    sei->noParameterSetUpdateFlag = readFlag();
    sei->numSpsIdsMinus1 = readUnsignedExpGolomb();
    // The count is summed in 64 bits and capped at the bits left.
    const uint32_t ids = xBoundedCount(uint64_t(sei->numSpsIdsMinus1) + 1);
    for (uint32_t i = 0; i < ids; i++)
        sei->activeSeqParameterSetId.push_back(readUnsignedExpGolomb());
    return sei.release();
}

SEI* SEIReader::xParseDecodingUnitInfo(const TComSPS& sps)
{
    const TComHRD& hrd = sps.vuiParameters.hrdParameters;
    auto sei = std::make_unique<SEIDecodingUnitInfo>();
    sei->decodingUnitIdx = readUnsignedExpGolomb();
    // This delay is coded only when the sub-picture CPB parameters are not carried in picture
    // timing.
    if (!hrd.subPicCpbParamsInPicTimingSEIFlag)
        sei->duSptCpbRemovalDelay = readFixedLength(fieldLength(hrd.duCpbRemovalDelayIncrementLengthMinus1));
    sei->dpbOutputDuDelayPresentFlag = readFlag();
    if (sei->dpbOutputDuDelayPresentFlag)
        sei->picSptDpbOutputDuDelay = readFixedLength(fieldLength(hrd.dpbOutputDelayDuLengthMinus1));
    return sei.release();
}

SEI* SEIReader::xParseTemporalLevel0Index()
{
    auto sei = std::make_unique<SEITemporalLevel0Index>();
    sei->tl0Idx = readFixedLength(8);
    sei->rapIdx = readFixedLength(8);
    return sei.release();
}

SEI* SEIReader::xParseDecodedPictureHash(uint32_t payloadSize)
{
    auto sei = std::make_unique<SEIDecodedPictureHash>();
    sei->hashType = readFixedLength(8);
    // Hash types above 2 map to HASHTYPE_NONE, and no hash bytes are read unless hashLength is
    // positive.
    sei->method = sei->hashType <= 2 ? HashType(sei->hashType) : HASHTYPE_NONE;
    const int length = SEIDecodedPictureHash::hashLength(sei->method);
    if (length > 0) {
        // One hash per colour component: one for 4:0:0, three otherwise.
        const uint32_t components
            = std::min<uint32_t>(payloadSize > 0 ? (payloadSize - 1) / uint32_t(length) : 0, 3);
        sei->pictureHash.assign(components, std::vector<uint8_t>(size_t(length)));
        for (std::vector<uint8_t>& hash : sei->pictureHash) {
            for (uint8_t& byte : hash)
                byte = uint8_t(readFixedLength(8));
        }
    }
    return sei.release();
}

SEI* SEIReader::xParseScalableNesting(
    uint32_t nalUnitType, const TComSPS* sps, std::ostream* description, int nestingLevel)
{
    auto sei = std::make_unique<SEIScalableNesting>();
    sei->bitStreamSubsetFlag = readFlag();
    sei->nestingOpFlag = readFlag();
    if (sei->nestingOpFlag) {
        sei->defaultOpFlag = readFlag();
        sei->nestingNumOpsMinus1 = readUnsignedExpGolomb();
        const uint32_t ops = xBoundedCount(uint64_t(sei->nestingNumOpsMinus1) + 1);
        // With defaultOpFlag the first operation point is implied: reading starts at index 1, so
        // the vectors hold ops - 1 entries.
        for (uint32_t i = sei->defaultOpFlag ? 1 : 0; i < ops; i++) {
            sei->nestingMaxTemporalIdPlus1.push_back(readFixedLength(3));
            sei->nestingOpIdx.push_back(readUnsignedExpGolomb());
        }
    } else {
        sei->allLayersFlag = readFlag();
        if (!sei->allLayersFlag) {
            sei->nestingNoOpMaxTemporalIdPlus1 = readFixedLength(3);
            sei->nestingNumLayersMinus1 = readUnsignedExpGolomb();
            const uint32_t layers = xBoundedCount(uint64_t(sei->nestingNumLayersMinus1) + 1);
            for (uint32_t i = 0; i < layers; i++)
                sei->nestingLayerId.push_back(readFixedLength(6));
        }
    }
    // Stops at the byte boundary or at the end of the payload, whichever comes first.
    while (m_bitstream->bitsToByteBoundary() != 0 && m_bitstream->bitsLeft() > 0)
        readFlag(); // nesting_zero_bit
    // The nested messages fill the rest of this payload.
    std::vector<SeiFraming> outerFraming;
    // m_framing is swapped out around the nested messages and back afterwards, so the top-level
    // list of the current unit survives them.
    outerFraming.swap(m_framing);
    // At least two bytes are needed for a message: one for the type and one for the size.
    while (m_bitstream->bitsLeft() >= 16)
        xReadSeiMessage(sei->nestedSEIs, nalUnitType, sps, description, nestingLevel + 1);
    outerFraming.swap(m_framing);
    return sei.release();
}

SEI* SEIReader::xParseRegionRefreshInfo()
{
    auto sei = std::make_unique<SEIGradualDecodingRefreshInfo>();
    sei->gdrForegroundFlag = readFlag();
    return sei.release();
}

SEI* SEIReader::xParseTimeCode()
{
    auto sei = std::make_unique<SEITimeCode>();
    sei->numClockTs = readFixedLength(2);
    // numClockTs has 2 bits, so it is at most 3, and timeSetArray is filled only below index 3.
    for (uint32_t i = 0; i < sei->numClockTs && i < 3; i++) {
        TComSEITimeSet& set = sei->timeSetArray[i];
        set.clockTimeStampFlag = readFlag();
        // A set without a timestamp reads nothing more.
        if (!set.clockTimeStampFlag)
            continue;
        set.numUnitFieldBasedFlag = readFlag();
        set.countingType = readFixedLength(5);
        set.fullTimeStampFlag = readFlag();
        set.discontinuityFlag = readFlag();
        set.cntDroppedFlag = readFlag();
        set.numberOfFrames = readFixedLength(9);
        // A full timestamp codes all three fields. Otherwise each field follows its own flag, and
        // minutes and hours are reached only when the field before them is present.
        if (set.fullTimeStampFlag) {
            set.secondsValue = readFixedLength(6);
            set.minutesValue = readFixedLength(6);
            set.hoursValue = readFixedLength(5);
        } else {
            set.secondsFlag = readFlag();
            if (set.secondsFlag) {
                set.secondsValue = readFixedLength(6);
                set.minutesFlag = readFlag();
                if (set.minutesFlag) {
                    set.minutesValue = readFixedLength(6);
                    set.hoursFlag = readFlag();
                    if (set.hoursFlag)
                        set.hoursValue = readFixedLength(5);
                }
            }
        }
        set.timeOffsetLength = readFixedLength(5);
        if (set.timeOffsetLength > 0) {
            // i(n): two's complement in n bits.
            const uint32_t n = set.timeOffsetLength;
            const uint32_t raw = readFixedLength(n);
            // Sign extension: with n 5, raw 31 has bit 4 set and gives 31 - 32 = -1, while raw 15
            // stays 15. n is at most 31, since it is read from 5 bits.
            const int64_t value = (raw & (1u << (n - 1))) ? int64_t(raw) - (int64_t(1) << n) : int64_t(raw);
            set.timeOffsetValue = int32_t(value);
        }
    }
    return sei.release();
}

SEI* SEIReader::xParseMasteringDisplayColourVolume()
{
    auto sei = std::make_unique<SEIMasteringDisplayColourVolume>();
    // Each primary takes two 16-bit values, and the size of primaries sets how many are read.
    for (auto& primary : sei->primaries) {
        primary[0] = readFixedLength(16);
        primary[1] = readFixedLength(16);
    }
    sei->whitePoint[0] = readFixedLength(16);
    sei->whitePoint[1] = readFixedLength(16);
    sei->maxLuminance = readFixedLength(32);
    sei->minLuminance = readFixedLength(32);
    return sei.release();
}

SEI* SEIReader::xParseSegmentedRectFramePacking()
{
    auto sei = std::make_unique<SEISegmentedRectFramePacking>();
    sei->arrangementCancelFlag = readFlag();
    if (!sei->arrangementCancelFlag) {
        sei->contentInterpretationType = readFixedLength(2);
        sei->arrangementPersistenceFlag = readFlag();
    }
    return sei.release();
}

SEI* SEIReader::xParseTempMotionConstrainedTileSets()
{
    auto sei = std::make_unique<SEITempMotionConstrainedTileSets>();
    sei->mcAllTilesExactSampleValueMatchFlag = readFlag();
    sei->eachTileOneTileSetFlag = readFlag();
    if (!sei->eachTileOneTileSetFlag) {
        sei->limitedTileSetDisplayFlag = readFlag();
        // The set count is coded minus 1, not kept, and capped at the bits left.
        const uint32_t sets = xBoundedCount(uint64_t(readUnsignedExpGolomb()) + 1);
        for (uint32_t i = 0; i < sets; i++) {
            MctsTileSet set;
            set.mctsId = readUnsignedExpGolomb();
            if (sei->limitedTileSetDisplayFlag)
                set.displayTileSetFlag = readFlag();
            // The rectangle count is handled the same way.
            const uint32_t rects = xBoundedCount(uint64_t(readUnsignedExpGolomb()) + 1);
            for (uint32_t j = 0; j < rects; j++) {
                set.topLeftTileIndex.push_back(readUnsignedExpGolomb());
                set.bottomRightTileIndex.push_back(readUnsignedExpGolomb());
            }
            // A per-set exact-match flag is coded only when it is not signalled for all tiles.
            if (!sei->mcAllTilesExactSampleValueMatchFlag)
                set.exactSampleValueMatchFlag = readFlag();
            set.mctsTierLevelIdcPresentFlag = readFlag();
            if (set.mctsTierLevelIdcPresentFlag) {
                set.mctsTierFlag = readFlag();
                set.mctsLevelIdc = readFixedLength(8);
            }
            sei->tileSets.push_back(std::move(set));
        }
    } else {
        sei->maxMctsTierLevelIdcPresentFlag = readFlag();
        if (sei->maxMctsTierLevelIdcPresentFlag) {
            sei->maxMctsTierFlag = readFlag();
            sei->maxMctsLevelIdc = readFixedLength(8);
        }
    }
    return sei.release();
}

SEI* SEIReader::xParseChromaSamplingFilterHint()
{
    auto sei = std::make_unique<SEIChromaSamplingFilterHint>();
    sei->verChromaFilterIdc = readFixedLength(8);
    sei->horChromaFilterIdc = readFixedLength(8);
    sei->verFilteringFieldProcessingFlag = readFlag();
    // targetFormatIdc is read once if either idc is 1, and filters are read only for a direction
    // whose idc is 1.
    if (sei->verChromaFilterIdc == 1 || sei->horChromaFilterIdc == 1) {
        sei->targetFormatIdc = readUnsignedExpGolomb();
        for (int direction = 0; direction < 2; direction++) {
            const bool coded = (direction == 0 ? sei->verChromaFilterIdc : sei->horChromaFilterIdc) == 1;
            if (!coded)
                continue;
            std::vector<std::vector<int32_t>>& filters
                = direction == 0 ? sei->verFilterCoeff : sei->horFilterCoeff;
            // The number of filters is coded as is, not minus 1, so it can be 0.
            const uint32_t count = xBoundedCount(readUnsignedExpGolomb());
            filters.resize(count);
            for (std::vector<int32_t>& taps : filters) {
                // The tap count is coded minus 1 and capped at the bits left.
                const uint32_t tapCount = xBoundedCount(uint64_t(readUnsignedExpGolomb()) + 1);
                for (uint32_t j = 0; j < tapCount; j++)
                    taps.push_back(readSignedExpGolomb());
            }
        }
    }
    return sei.release();
}

SEI* SEIReader::xParseKneeFunctionInfo()
{
    auto sei = std::make_unique<SEIKneeFunctionInfo>();
    sei->kneeId = readUnsignedExpGolomb();
    sei->kneeCancelFlag = readFlag();
    if (!sei->kneeCancelFlag) {
        sei->kneePersistenceFlag = readFlag();
        // Four 32-bit range and luminance values.
        sei->kneeInputDrange = readFixedLength(32);
        sei->kneeInputDispLuminance = readFixedLength(32);
        sei->kneeOutputDrange = readFixedLength(32);
        sei->kneeOutputDispLuminance = readFixedLength(32);
        sei->kneeNumKneePointsMinus1 = readUnsignedExpGolomb();
        // The knee points are capped at the bits left, with a 10-bit input and a 10-bit output
        // value for each.
        const uint32_t points = xBoundedCount(uint64_t(sei->kneeNumKneePointsMinus1) + 1);
        for (uint32_t i = 0; i < points; i++) {
            sei->kneeInputKneePoint.push_back(readFixedLength(10));
            sei->kneeOutputKneePoint.push_back(readFixedLength(10));
        }
    }
    return sei.release();
}
