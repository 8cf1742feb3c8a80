// Framing of SEI messages and dispatch by payload type.

#include "dec/SEIReader.h"

#include <algorithm>
#include <memory>

#include "dec/NALUnit.h"

namespace {

// Nested messages may not nest further; deeper levels are skipped.
constexpr int kMaxNestingLevel = 1;


// Sums bytes while each one read is 0xFF and bits remain, and the first other byte closes the
// value: FF FF 05 gives 255 + 255 + 5 = 515. The sum is capped at the largest uint32_t.
uint32_t readByteSum(SyntaxElementParser& parser, TComInputBitstream& bitstream)
{
    uint64_t sum = 0;
    uint32_t byte = 0;
    do {
        byte = parser.readFixedLength(8);
        sum += byte;
    } while (byte == 0xFF && bitstream.bitsLeft() > 0);
    return uint32_t(std::min<uint64_t>(sum, 0xFFFFFFFFu));
}

} // namespace

void SEIReader::xNote(const char* format, int payloadType)
{
    // A sink takes precedence over the stream; snprintf truncates text longer than the buffer.
    if (m_noteSink) {
        char text[256];
        snprintf(text, sizeof text, format, payloadType);
        m_noteSink(text);
    } else if (m_notes) {
        fprintf(m_notes, format, payloadType);
    }
}

void SEIReader::parseSeiMessages(TComInputBitstream* bitstream, SEIMessages& target, uint32_t nalUnitType,
    const TComSPS* sps, std::ostream* description)
{
    // Cleared so that framing() describes only this unit.
    m_framing.clear();
    setBitstream(bitstream);
    // The last byte is left for the RBSP trailing bits; a message needs more than that to start.
    while (m_bitstream->bitsLeft() > 8)
        xReadSeiMessage(target, nalUnitType, sps, description, 0);
    readTrailingBits();
}

void SEIReader::xReadSeiMessage(SEIMessages& target, uint32_t nalUnitType, const TComSPS* sps,
    std::ostream* description, int nestingLevel)
{
    const uint32_t payloadType = readByteSum(*this, *m_bitstream);
    uint32_t payloadSize = readByteSum(*this, *m_bitstream);
    // A payload reaching past the unit is cut at its end.
    payloadSize = std::min(payloadSize, m_bitstream->bitsLeft() / 8);

    TComInputBitstream* outer = m_bitstream;
    // Each payload is parsed from its own substream of payloadSize bytes, taken from the outer
    // reader.
    std::unique_ptr<TComInputBitstream> payload(outer->takeSubstream(payloadSize * 8));
    setBitstream(payload.get());
    std::unique_ptr<SEI> message(
        xParsePayload(payloadType, payloadSize, nalUnitType, sps, description, nestingLevel));
    // Any payload extension left in the payload's reader has no use here;
    // the reader is dropped with it.
    setBitstream(outer);

    // Only top-level messages are framed; nested ones arrive at level 1 or deeper.
    if (nestingLevel == 0)
        m_framing.push_back({ payloadType, payloadSize, message != nullptr });
    if (message) {
        // The size recorded is the one after the cap above.
        message->payloadSize = payloadSize;
        if (description)
            *description << "SEI: " << seiPayloadTypeName(payloadType) << " (payloadType = " << payloadType
                         << ", payloadSize = " << payloadSize << ")\n";
        target.push_back(std::move(message));
    }
}

SEI* SEIReader::xParsePayload(uint32_t payloadType, uint32_t payloadSize, uint32_t nalUnitType,
    const TComSPS* sps, std::ostream* description, int nestingLevel)
{
    // Prefix units dispatch on the full list; any other unit type is handled as a suffix unit,
    // which knows only two payload types.
    if (nalUnitType == NAL_PREFIX_SEI) {
        switch (payloadType) {
        case SEI::BUFFERING_PERIOD:
            // Without an SPS the HRD field lengths are unknown, so the payload's substream is
            // dropped unread.
            if (!sps) {
                xNote(
                    "Warning: Found Buffering period SEI message, but no active SPS is available. Ignoring.");
                return nullptr;
            }
            return xParseBufferingPeriod(*sps);
        case SEI::PICTURE_TIMING:
            if (!sps) {
                xNote(
                    "Warning: Found Picture timing SEI message, but no active SPS is available. Ignoring.");
                return nullptr;
            }
            return xParsePictureTiming(*sps);
        case SEI::DECODING_UNIT_INFO:
            if (!sps) {
                xNote(
                    "Warning: Found Decoding unit SEI message, but no active SPS is available. Ignoring.");
                return nullptr;
            }
            return xParseDecodingUnitInfo(*sps);
        case SEI::USER_DATA_UNREGISTERED:
            return xParseUserDataUnregistered(payloadSize);
        case SEI::RECOVERY_POINT:
            return xParseRecoveryPoint();
        case SEI::TONE_MAPPING_INFO:
            return xParseToneMappingInfo();
        case SEI::FRAME_PACKING:
            return xParseFramePacking();
        case SEI::DISPLAY_ORIENTATION:
            return xParseDisplayOrientation();
        case SEI::SOP_DESCRIPTION:
            return xParseSOPDescription();
        case SEI::ACTIVE_PARAMETER_SETS:
            return xParseActiveParameterSets();
        case SEI::TEMPORAL_LEVEL0_INDEX:
            return xParseTemporalLevel0Index();
        case SEI::SCALABLE_NESTING:
            // Nesting deeper than kMaxNestingLevel falls through and is skipped like an unknown
            // type.
            if (nestingLevel >= kMaxNestingLevel)
                break;
            return xParseScalableNesting(nalUnitType, sps, description, nestingLevel);
        case SEI::REGION_REFRESH_INFO:
            return xParseRegionRefreshInfo();
        case SEI::NO_DISPLAY:
            return new SEINoDisplay;
        case SEI::TIME_CODE:
            return xParseTimeCode();
        case SEI::MASTERING_DISPLAY_COLOUR_VOLUME:
            return xParseMasteringDisplayColourVolume();
        case SEI::SEGM_RECT_FRAME_PACKING:
            return xParseSegmentedRectFramePacking();
        case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS:
            return xParseTempMotionConstrainedTileSets();
        case SEI::CHROMA_SAMPLING_FILTER_HINT:
            return xParseChromaSamplingFilterHint();
        case SEI::KNEE_FUNCTION_INFO:
            return xParseKneeFunctionInfo();
        default:
            break;
        }
        // Unparsed payloads, including nesting that is too deep, are skipped byte by byte with a
        // note.
        xSkipBytes(payloadSize);
        xNote("Unknown prefix SEI message (payloadType = %d) was found!\n", int(payloadType));
        return nullptr;
    }
    if (payloadType == SEI::USER_DATA_UNREGISTERED)
        return xParseUserDataUnregistered(payloadSize);
    if (payloadType == SEI::DECODED_PICTURE_HASH)
        return xParseDecodedPictureHash(payloadSize);
    xSkipBytes(payloadSize);
    xNote("Unknown suffix SEI message (payloadType = %d) was found!\n", int(payloadType));
    return nullptr;
}

uint32_t SEIReader::xBoundedCount(uint64_t count)
{
    // For example, a coded count of 4294967296 with 100 bits left gives 100.
    return uint32_t(std::min<uint64_t>(count, m_bitstream->bitsLeft()));
}

void SEIReader::xSkipBytes(uint32_t count)
{
    // Stops early at the end of the bits.
    for (uint32_t i = 0; i < count && m_bitstream->bitsLeft() > 0; i++)
        readFixedLength(8);
}
