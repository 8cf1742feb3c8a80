// Parameter sets, slice segment headers and SEI messages: each NAL unit of
// the input is parsed on its own, with the sets stored so far.

#include <memory>

#include "FuzzInput.h"
#include "common/TComSlice.h"
#include "dec/ParameterSetManager.h"
#include "dec/SEIReader.h"
#include "dec/TDecCavlc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // These sets persist across all the units of one input, so slice headers later in the buffer
    // are parsed against whatever sets were stored before them.
    ParameterSetManager sets;
    TDecCavlc cavlc;
    SEIReader seiReader;
    seiReader.setNoteStream(nullptr);
    // Looked up in sets after the store, because the parsed object is moved into the manager; this
    // SPS is handed to SEI parsing and stays null until an SPS parses.
    const TComSPS* lastSps = nullptr;
    forEachNalUnit(data, size, [&](InputNALUnit& nal) {
        cavlc.setBitstream(&nal.bitstream);
        // The unit's payload bytes are stored alongside each parsed set.
        const std::vector<uint8_t> bytes = nal.bitstream.payload();
        switch (nal.nalUnitType) {
        case NAL_VPS: {
            auto vps = std::make_unique<TComVPS>();
            if (cavlc.parseVideoParameterSet(vps.get()))
                sets.storeVideoParameterSet(std::move(vps), bytes);
            break;
        }
        case NAL_SPS: {
            auto sps = std::make_unique<TComSPS>();
            // A set is stored only when its parse succeeds, so sets that fail to parse are never
            // seen by later units.
            if (cavlc.parseSequenceParameterSet(sps.get())) {
                const int id = sps->spsId;
                sets.storeSequenceParameterSet(std::move(sps), bytes);
                lastSps = sets.findSequenceParameterSet(id);
            }
            break;
        }
        case NAL_PPS: {
            auto pps = std::make_unique<TComPPS>();
            if (cavlc.parsePictureParameterSet(pps.get()))
                sets.storePictureParameterSet(std::move(pps), bytes);
            break;
        }
        case NAL_PREFIX_SEI:
        case NAL_SUFFIX_SEI: {
            SEIMessages messages;
            seiReader.parseSeiMessages(&nal.bitstream, messages, nal.nalUnitType, lastSps, nullptr);
            break;
        }
        default:
            // Types 0 to 31 are HEVC's slice segment types; each header is parsed into a fresh
            // slice, and the result is then dropped.
            if (nal.nalUnitType < 32) {
                TComSlice slice;
                slice.initSlice();
                slice.nalUnitType = nal.nalUnitType;
                cavlc.parseSliceSegmentHeader(&slice, &sets, 0);
            }
            break;
        }
    });
    return 0;
}
