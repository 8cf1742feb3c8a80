/*
 * Reads an Annex B file one NAL unit at a time. Each VPS, SPS and PPS is stored in a
 * ParameterSetManager, and every slice segment header is parsed with TDecCavlc into a ParsedSlice.
 * Parameter sets have to come before the slices that use them, because the header parser looks
 * them up in the manager. A segment that does not start a picture first copies the previous
 * segment's values. The POC of the last TemporalId-0 reference picture is carried from slice to
 * slice for POC derivation. Each entry keeps its own SPS and PPS copies, and the stream's CTU grid
 * comes from the last successfully parsed header.
 */
#include "CorpusSlices.h"

#include <fstream>

#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"
#include "dec/ParameterSetManager.h"
#include "dec/TDecCavlc.h"

namespace slicetest {

namespace {

// Odd types up to 15 are sub-layer reference pictures, and 16 to 23 are IRAP types; RASL_R and
// RADL_R are excluded. Example: TRAIL_R (1) at TemporalId 0 updates the value, but TRAIL_N (0)
// does not.
bool updatesPrevTid0Poc(uint32_t nalUnitType, uint32_t temporalId)
{
    const bool reference
        = (nalUnitType <= 15 && nalUnitType % 2 == 1) || (nalUnitType >= 16 && nalUnitType <= 23);
    return temporalId == 0 && reference && nalUnitType != NAL_RASL_R && nalUnitType != NAL_RADL_R;
}

} // namespace

ParsedStream parseStreamSlices(const std::string& path)
{
    ParsedStream result;
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened gives opened false and no slices.
    if (!stream)
        return result;
    result.opened = true;

    AnnexBReader reader(stream);
    ParameterSetManager manager;
    TDecCavlc cavlc;
    int32_t prevTid0Poc = 0;
    const TComSlice* previousSegment = nullptr;
    NalUnitSequence sequence(reader);
    // Assigning a fresh InputNALUnit after each unit keeps the fields of one unit from reaching
    // the next.
    for (InputNALUnit nal; sequence.next(nal.bitstream.payload()); nal = InputNALUnit()) {
        // Taken before parseNalUnit runs, so the bytes stored with a parameter set are the unit as
        // read.
        const std::vector<uint8_t> bytes = nal.bitstream.payload();
        parseNalUnit(nal);
        cavlc.setBitstream(&nal.bitstream);
        const uint32_t type = nal.nalUnitType;
        if (type == NAL_VPS) {
            auto vps = std::make_unique<TComVPS>();
            cavlc.parseVideoParameterSet(vps.get());
            manager.storeVideoParameterSet(std::move(vps), bytes);
        } else if (type == NAL_SPS) {
            auto sps = std::make_unique<TComSPS>();
            cavlc.parseSequenceParameterSet(sps.get());
            manager.storeSequenceParameterSet(std::move(sps), bytes);
        } else if (type == NAL_PPS) {
            auto pps = std::make_unique<TComPPS>();
            cavlc.parsePictureParameterSet(pps.get());
            manager.storePictureParameterSet(std::move(pps), bytes);
        } else if (type <= NAL_CRA && (type <= NAL_RASL_R || type >= NAL_BLA_W_LP)) {
            auto parsed = std::make_unique<ParsedSlice>();
            TComSlice& slice = parsed->slice;
            // peekBits leaves first_slice_segment_in_pic_flag in place for the header parser to
            // read.
            parsed->firstInPicture = nal.bitstream.peekBits(1) == 1;
            slice.initSlice();
            if (!parsed->firstInPicture && previousSegment)
                slice.copySliceInfo(*previousSegment);
            slice.nalUnitType = type;
            parsed->temporalId = nal.temporalId;
            parsed->parsed = cavlc.parseSliceSegmentHeader(&slice, &manager, prevTid0Poc);
            // Marks where slice data begins in the RBSP; substream sizes are counted from here.
            parsed->headerEnd = nal.bitstream.bytePosition();
            parsed->rbsp = nal.bitstream.payload();
            if (parsed->parsed && updatesPrevTid0Poc(type, nal.temporalId))
                prevTid0Poc = slice.poc;
            if (parsed->parsed) {
                // These are copies, because the manager is destroyed when this function returns.
                // When the header failed they stay null, and so do the slice's pointers set below.
                parsed->sps = std::make_unique<TComSPS>(*slice.sps);
                parsed->pps = std::make_unique<TComPPS>(*slice.pps);
                result.ctuSize = slice.sps->maxCUWidth;
                // Ceiling division: a 416-sample width with 64-sample CTUs gives 7 columns.
                result.widthInCtus = (slice.sps->picWidthInLumaSamples + result.ctuSize - 1) / result.ctuSize;
                result.heightInCtus
                    = (slice.sps->picHeightInLumaSamples + result.ctuSize - 1) / result.ctuSize;
            }
            slice.sps = parsed->sps.get();
            slice.pps = parsed->pps.get();
            // Points into the heap object owned by the unique_ptr, which stays in place when the
            // pointer is moved into the vector.
            previousSegment = &slice;
            result.slices.push_back(std::move(parsed));
        }
    }
    return result;
}

} // namespace slicetest
