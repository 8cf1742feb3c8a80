/*
 * Parses every NAL unit, keeping parameter sets only so that slice segment headers can be parsed,
 * and folds slice segments into one entry per picture in decoding order. prevTid0Poc feeds the POC
 * derivation of later slice headers, and the end-of-sequence flag marks the next picture.
 */
#include "PictureTable.h"

#include <memory>

#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"
#include "common/TComVPS.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"
#include "dec/ParameterSetManager.h"
#include "dec/TDecCavlc.h"

namespace {

bool isSliceSegment(uint32_t type) { return type <= 9 || (type >= 16 && type <= 21); }

} // namespace

void PictureTable::build(std::istream& stream)
{
    m_pictures.clear();
    AnnexBReader reader(stream);
    TDecCavlc cavlc;
    ParameterSetManager parameterSets;
    TComSlice slice;
    int32_t prevTid0Poc = 0;
    bool afterEndOfSequence = false;
    NalUnitSequence units(reader);
    // nal is reset after each unit, so no parsed state carries into the next one.
    for (InputNALUnit nal; units.next(nal.bitstream.payload()); nal = InputNALUnit()) {
        const uint64_t size = nal.bitstream.payload().size();
        parseNalUnit(nal);
        cavlc.setBitstream(&nal.bitstream);
        const uint32_t type = nal.nalUnitType;
        if (type == NAL_EOS || type == NAL_EOB) {
            afterEndOfSequence = true;
        } else if (type == NAL_VPS) {
            auto vps = std::make_unique<TComVPS>();
            // A parameter set is stored only when it parses.
            if (cavlc.parseVideoParameterSet(vps.get()))
                parameterSets.storeVideoParameterSet(std::move(vps), nal.bitstream.payload());
        } else if (type == NAL_SPS) {
            auto sps = std::make_unique<TComSPS>();
            if (cavlc.parseSequenceParameterSet(sps.get()))
                parameterSets.storeSequenceParameterSet(std::move(sps), nal.bitstream.payload());
        } else if (type == NAL_PPS) {
            auto pps = std::make_unique<TComPPS>();
            if (cavlc.parsePictureParameterSet(pps.get()))
                parameterSets.storePictureParameterSet(std::move(pps), nal.bitstream.payload());
        } else if (isSliceSegment(type)) {
            slice.initSlice();
            slice.nalUnitType = type;
            // A segment whose header does not parse is dropped whole: its bytes are not counted
            // and prevTid0Poc stays as it was.
            if (!cavlc.parseSliceSegmentHeader(&slice, &parameterSets, prevTid0Poc))
                continue;
            // Odd types up to 15 and types 16 to 23 count as reference; with TemporalId 0 and
            // neither RASL_R nor RADL_R, this POC becomes the base for the next derivation.
            const bool reference = (type <= 15 && (type & 1)) || (type >= 16 && type <= 23);
            if (nal.temporalId == 0 && reference && type != NAL_RASL_R && type != NAL_RADL_R)
                prevTid0Poc = slice.poc;
            // A segment also opens an entry when the table is empty, so a stream that starts
            // mid-picture still gets one.
            if (slice.sliceSegmentAddress == 0 || m_pictures.empty()) {
                PictureTableEntry entry;
                entry.decodeIndex = int32_t(m_pictures.size());
                entry.poc = slice.poc;
                entry.nalType = type;
                entry.afterEndOfSequence = afterEndOfSequence;
                afterEndOfSequence = false;
                m_pictures.push_back(entry);
            }
            PictureTableEntry& picture = m_pictures.back();
            picture.bytes += size;
            // Only independent segments add a slice type, so two independent slices give "I,P".
            if (!slice.dependentSliceSegmentFlag) {
                if (!picture.sliceTypes.empty())
                    picture.sliceTypes += ",";
                picture.sliceTypes += slice.isIntra() ? "I" : slice.isInterP() ? "P" : "B";
            }
        }
    }
}

const PictureTableEntry* PictureTable::findPoc(int32_t poc, int32_t from) const
{
    // A negative from starts the search at 0.
    for (size_t i = size_t(from < 0 ? 0 : from); i < m_pictures.size(); i++) {
        if (m_pictures[i].poc == poc)
            return &m_pictures[i];
    }
    return nullptr;
}
