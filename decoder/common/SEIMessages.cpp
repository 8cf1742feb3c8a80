/*
 * Holds the two out-of-line helpers of the SEI model. One looks up display text for a raw payload
 * type number. The other renders one component's decoded picture hash as hexadecimal text.
 */
#include "common/SEIMessages.h"

#include <cstdio>

const char* seiPayloadTypeName(uint32_t payloadType)
{
    // Switches on the raw number, so a value with no PayloadType entry, such as 7 or 200, falls to
    // default and gives "Unknown". Every result is a string literal with static lifetime, so
    // callers may keep the pointer and must not free it.
    switch (payloadType) {
    case SEI::BUFFERING_PERIOD:
        return "Buffering period";
    case SEI::PICTURE_TIMING:
        return "Picture timing";
    case SEI::PAN_SCAN_RECT:
        return "Pan-scan rectangle";
    case SEI::FILLER_PAYLOAD:
        return "Filler payload";
    case SEI::USER_DATA_REGISTERED_ITU_T_T35:
        return "User data registered";
    case SEI::USER_DATA_UNREGISTERED:
        return "User data unregistered";
    case SEI::RECOVERY_POINT:
        return "Recovery point";
    case SEI::SCENE_INFO:
        return "Scene information";
    case SEI::FULL_FRAME_SNAPSHOT:
        return "Picture snapshot";
    case SEI::PROGRESSIVE_REFINEMENT_SEGMENT_START:
        return "Progressive refinement segment start";
    case SEI::PROGRESSIVE_REFINEMENT_SEGMENT_END:
        return "Progressive refinement segment end";
    case SEI::FILM_GRAIN_CHARACTERISTICS:
        return "Film grain characteristics";
    case SEI::POST_FILTER_HINT:
        return "Post filter hint";
    case SEI::TONE_MAPPING_INFO:
        return "Tone mapping information";
    case SEI::FRAME_PACKING:
        return "Frame packing arrangement";
    case SEI::DISPLAY_ORIENTATION:
        return "Display orientation";
    case SEI::SOP_DESCRIPTION:
        return "Structure of pictures information";
    case SEI::ACTIVE_PARAMETER_SETS:
        return "Active parameter sets";
    case SEI::DECODING_UNIT_INFO:
        return "Decoding unit information";
    case SEI::TEMPORAL_LEVEL0_INDEX:
        return "Temporal sub-layer zero index";
    case SEI::DECODED_PICTURE_HASH:
        return "Decoded picture hash";
    case SEI::SCALABLE_NESTING:
        return "Scalable nesting";
    case SEI::REGION_REFRESH_INFO:
        return "Region refresh information";
    case SEI::NO_DISPLAY:
        return "No display";
    case SEI::TIME_CODE:
        return "Time code";
    case SEI::MASTERING_DISPLAY_COLOUR_VOLUME:
        return "Mastering display colour volume";
    case SEI::SEGM_RECT_FRAME_PACKING:
        return "Segmented rectangular frame packing arrangement";
    case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS:
        return "Temporal motion constrained tile sets";
    case SEI::CHROMA_SAMPLING_FILTER_HINT:
        return "Chroma sampling filter hint";
    case SEI::KNEE_FUNCTION_INFO:
        return "Knee function information";
    default:
        return "Unknown";
    }
}

std::string SEIDecodedPictureHash::hashText(size_t component) const
{
    std::string text;
    // A component index past the stored hashes yields an empty string rather than an error.
    if (component >= pictureHash.size())
        return text;
    for (uint8_t byte : pictureHash[component]) {
        // Room for two hex digits and the terminator. Byte 10 gives "0a", so a 16-byte MD5
        // component yields 32 characters and a CRC yields 4.
        char digits[3];
        snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}
