#pragma once
// Parses the SEI messages of prefix and suffix SEI NAL units into SEI objects.
// Messages without a parser are skipped with a note.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/SEIMessages.h"
#include "common/TComSPS.h"
#include "dec/SyntaxElementParser.h"

// Type and size of one message as framed in the NAL unit.
struct SeiFraming {
    uint32_t payloadType = 0;
    uint32_t payloadSize = 0;
    bool parsed = false; // an object was made for it
};

class SEIReader : public SyntaxElementParser {
public:
    // Parses every message of the unit's payload and appends the objects to
    // target. sps is the active SPS or null; description, when given,
    // receives one line per decoded message.
    void parseSeiMessages(TComInputBitstream* bitstream, SEIMessages& target, uint32_t nalUnitType,
        const TComSPS* sps, std::ostream* description);

    // The top-level messages of the last parseSeiMessages call.
    const std::vector<SeiFraming>& framing() const { return m_framing; }
    // Where notes and warnings go; nowhere by default (null).
    void setNoteStream(FILE* stream) { m_notes = stream; }
    // Receives the notes instead of any stream when set.
    void setNoteSink(std::function<void(const std::string&)> sink) { m_noteSink = std::move(sink); }

private:
    void xReadSeiMessage(SEIMessages& target, uint32_t nalUnitType, const TComSPS* sps,
        std::ostream* description, int nestingLevel);
    SEI* xParsePayload(uint32_t payloadType, uint32_t payloadSize, uint32_t nalUnitType, const TComSPS* sps,
        std::ostream* description, int nestingLevel);

    SEI* xParseBufferingPeriod(const TComSPS& sps);
    SEI* xParsePictureTiming(const TComSPS& sps);
    SEI* xParseUserDataUnregistered(uint32_t payloadSize);
    SEI* xParseRecoveryPoint();
    SEI* xParseToneMappingInfo();
    SEI* xParseFramePacking();
    SEI* xParseDisplayOrientation();
    SEI* xParseSOPDescription();
    SEI* xParseActiveParameterSets();
    SEI* xParseDecodingUnitInfo(const TComSPS& sps);
    SEI* xParseTemporalLevel0Index();
    SEI* xParseDecodedPictureHash(uint32_t payloadSize);
    SEI* xParseScalableNesting(
        uint32_t nalUnitType, const TComSPS* sps, std::ostream* description, int nestingLevel);
    SEI* xParseRegionRefreshInfo();
    SEI* xParseTimeCode();
    SEI* xParseMasteringDisplayColourVolume();
    SEI* xParseSegmentedRectFramePacking();
    SEI* xParseTempMotionConstrainedTileSets();
    SEI* xParseChromaSamplingFilterHint();
    SEI* xParseKneeFunctionInfo();

    // A coded count, cut to what the remaining payload bits can carry.
    uint32_t xBoundedCount(uint64_t count);
    void xSkipBytes(uint32_t count);

    std::vector<SeiFraming> m_framing;
    FILE* m_notes = nullptr;
    std::function<void(const std::string&)> m_noteSink;
    void xNote(const char* format, int payloadType = 0);
};
