/*
 * Reads the header syntax of NAL units without decoding pictures. read() dispatches on the unit
 * type. Parameter sets are parsed, and those that stay within the model go to the parameter set
 * manager so later slice headers can find them. SEI units get one entry per message plus a
 * byte-level record of their framing, and slice units go to xReadSlice. xReadSlice keeps state
 * across calls in m_slice, m_prevTid0Poc and m_recentPocs, so units must be read in decoding order
 * for dependent segments, POC derivation and long-term references to come out right.
 */
#include "streaminfo/UnitSyntax.h"

#include <algorithm>

namespace {

// Slice unit types accepted here are 0 to 9 and 16 to 21; any other type falls through read()
// without being parsed.
bool isSliceType(uint32_t type) { return type <= 9 || (type >= 16 && type <= 21); }

// The framing of each SEI message (type and size bytes) with their bits;
// the payload itself is one row of its length in bytes, except the two
// levels of a content light level message, which go to lightLevels too.
void recordSeiFraming(
    const TComInputBitstream& unit, SyntaxRecord& record, std::vector<uint32_t>* lightLevels)
{
    // Works on a local bitstream object rewound to the start and moved past the two header bytes,
    // so framing is read from the first SEI byte.
    TComInputBitstream bitstream = unit;
    bitstream.rewind();
    bitstream.readBits(16); // NAL unit header
    SyntaxElementParser parser;
    parser.setBitstream(&bitstream);
    // ff_byte runs, then the last byte: the sum.
    auto readCoded = [&](const char* lastName) {
        uint32_t value = 0;
        while (bitstream.bitsLeft() >= 8) {
            const uint32_t byte = parser.readFixedLength(8);
            value += byte;
            record.append(byte == 0xFF ? "_ff_byte" : lastName, byte, parser.lastElementBits());
            if (byte != 0xFF)
                break;
        }
        return value;
    };
    while (parser.moreRbspData()) {
        record.appendMarker("sei_message()");
        const uint32_t type = readCoded("_last_payload_type_byte");
        const uint32_t size = readCoded("_last_payload_size_byte");
        // The payload length is capped by the whole bytes still left, so a coded size larger than
        // the unit cannot read past its end.
        uint32_t bytes = std::min(size, bitstream.bitsLeft() / 8);
        if (type == 144 && bytes >= 4) {
            // content_light_level_info(): the two 16-bit levels.
            for (const char* name : { "_max_content_light_level", "_max_pic_average_light_level" }) {
                const uint32_t level = parser.readFixedLength(16);
                record.append(name, level, parser.lastElementBits());
                if (lightLevels)
                    lightLevels->push_back(level);
            }
            // The four level bytes are taken off the payload; when nothing remains, no payload row
            // is written for this message.
            bytes -= 4;
            if (bytes == 0)
                continue;
        }
        // Bit position in the RBSP: byte position times 8 minus the bits still unread in the
        // current byte, then mapped through the emulation prevention byte positions so the row
        // points at stored bits.
        const uint32_t position = 8 * bitstream.bytePosition() - bitstream.bitsToByteBoundary();
        const SyntaxBits start
            = { rbspToEscapedBit(position, bitstream.epbPositions()), 8 * bytes, SyntaxCoding::None };
        // Skipping the payload bytes leaves the reader at the next message's framing.
        for (uint32_t i = 0; i < bytes; i++)
            bitstream.readBits(8);
        record.append("_sei_payload_bytes", bytes, start);
    }
}

} // namespace

UnitSyntaxReader::UnitSyntaxReader() { m_seiReader.setNoteStream(nullptr); }

// Returns parsed false for units that are not parameter sets, SEI or slices; withinModel says
// whether a parameter set or slice header was accepted.
UnitSyntax UnitSyntaxReader::read(InputNALUnit& nal)
{
    UnitSyntax out;
    m_cavlc.setBitstream(&nal.bitstream);
    switch (nal.nalUnitType) {
    case NAL_VPS: {
        auto vps = std::make_unique<TComVPS>();
        out.withinModel = m_cavlc.parseVideoParameterSet(vps.get());
        // The record and m_lastVps are taken before vps is moved into the manager, because the
        // unique_ptr is empty after the move.
        out.record = vps->record;
        out.parsed = true;
        if (out.withinModel) {
            m_lastVps = vps.get();
            m_parameterSets.storeVideoParameterSet(std::move(vps), nal.bitstream.payload());
        }
        break;
    }
    case NAL_SPS: {
        auto sps = std::make_unique<TComSPS>();
        out.withinModel = m_cavlc.parseSequenceParameterSet(sps.get());
        out.record = sps->record;
        out.parsed = true;
        if (out.withinModel) {
            // An SPS becomes current only when none is set yet or it has the same id; otherwise
            // the current SPS changes when a slice refers to another.
            if (!m_currentSps || m_currentSps->spsId == sps->spsId)
                m_currentSps = sps.get();
            m_parameterSets.storeSequenceParameterSet(std::move(sps), nal.bitstream.payload());
        }
        break;
    }
    case NAL_PPS: {
        auto pps = std::make_unique<TComPPS>();
        out.withinModel = m_cavlc.parsePictureParameterSet(pps.get());
        out.record = pps->record;
        out.parsed = true;
        // A rejected PPS is not stored, so any stored set with the same id stays in use.
        if (out.withinModel)
            m_parameterSets.storePictureParameterSet(std::move(pps), nal.bitstream.payload());
        break;
    }
    case NAL_PREFIX_SEI:
    case NAL_SUFFIX_SEI: {
        SEIMessages messages;
        m_seiReader.parseSeiMessages(&nal.bitstream, messages, nal.nalUnitType, m_currentSps, nullptr);
        size_t parsedIndex = 0;
        // Framing lists every message in order; parsedIndex advances only on framings marked
        // parsed, so an unparsed message keeps an entry with no object.
        for (const SeiFraming& framing : m_seiReader.framing()) {
            SeiEntry entry;
            entry.payloadType = framing.payloadType;
            entry.payloadSize = framing.payloadSize;
            if (framing.parsed && parsedIndex < messages.size())
                entry.message = std::shared_ptr<const SEI>(std::move(messages[parsedIndex++]));
            out.sei.push_back(std::move(entry));
        }
        // The unit is read again for the byte-level record and the content light levels.
        recordSeiFraming(nal.bitstream, out.record, &out.contentLightLevels);
        out.parsed = true;
        break;
    }
    default:
        // Other unit types return with parsed false.
        if (isSliceType(nal.nalUnitType))
            xReadSlice(nal, out);
        break;
    }
    return out;
}

void UnitSyntaxReader::xReadSlice(InputNALUnit& nal, UnitSyntax& out)
{
    TComSlice& slice = m_slice;
    // A dependent segment inherits the values of the segment before it.
    TComSliceValues previous = slice;
    // initSlice runs only after previous has been saved, which is why the copy comes first.
    slice.initSlice();
    slice.nalUnitType = nal.nalUnitType;
    const std::vector<uint8_t>& bytes = nal.bitstream.payload();
    // first_slice_segment_in_pic_flag is the top bit of the byte after the two-byte header; a unit
    // of two bytes or fewer counts as not first.
    const bool first = bytes.size() > 2 && (bytes[2] & 0x80);
    const bool parsed = m_cavlc.parseSliceSegmentHeader(&slice, &m_parameterSets, m_prevTid0Poc);
    out.isSlice = true;
    out.parsed = true;
    out.withinModel = parsed;
    out.record = slice.record;
    // On a failed parse the record is still returned, but the slice fields keep their defaults and
    // no reader state changes.
    if (!parsed)
        return;
    if (slice.dependentSliceSegmentFlag) {
        const uint32_t address = slice.sliceSegmentAddress;
        // Restoring previous keeps only this segment's own address and dependent flag.
        static_cast<TComSliceValues&>(slice) = previous;
        slice.dependentSliceSegmentFlag = true;
        slice.sliceSegmentAddress = address;
    }
    m_currentSps = slice.sps;

    const uint32_t type = nal.nalUnitType;
    // Odd types up to 15 and all of 16 to 23 count as reference pictures; with TemporalId 0 and
    // RASL_R and RADL_R excluded, this picks the picture whose POC the next header uses to derive
    // its MSBs.
    const bool reference = (type <= 15 && (type & 1)) || (type >= 16 && type <= 23);
    if (nal.temporalId == 0 && reference && type != NAL_RASL_R && type != NAL_RADL_R)
        m_prevTid0Poc = slice.poc;
    // An IRAP picture starts a new run, so long-term LSB matches never reach pictures before it.
    if (first && slice.isIRAP())
        m_recentPocs.clear();

    SliceFields& f = out.slice;
    f.firstSliceSegmentInPic = first;
    f.dependent = slice.dependentSliceSegmentFlag;
    f.poc = slice.poc;
    f.sliceType = slice.sliceType;
    f.sliceSegmentAddress = slice.sliceSegmentAddress;
    f.qp = slice.sliceQp;

    // Reference picture set: short-term before, after, then long-term.
    const TComReferencePictureSet& rps = slice.localRPS;
    std::vector<int32_t> before, after, longTerm;
    // Counts are clamped to 0..MAX_NUM_REF_PICS so a malformed RPS cannot index past the arrays.
    const int negatives = std::clamp(rps.numberOfNegativePictures, 0, MAX_NUM_REF_PICS);
    const int total = std::clamp(rps.numberOfPictures, 0, MAX_NUM_REF_PICS);
    const int shortTerm
        = std::clamp(rps.numberOfNegativePictures + rps.numberOfPositivePictures, 0, MAX_NUM_REF_PICS);
    // Entries below shortTerm are deltas from the current POC and the rest are long-term; only
    // used entries are sorted into before (index below negatives), after (below shortTerm) or
    // longTerm.
    for (int i = 0; i < total; i++) {
        const int32_t poc = i < shortTerm ? slice.poc + rps.deltaPOC[i] : xLongTermPoc(rps, i, *slice.sps);
        f.rpsPocs.push_back(poc);
        f.rpsUsed.push_back(rps.used[i]);
        if (!rps.used[i])
            continue;
        (i < negatives ? before : i < shortTerm ? after : longTerm).push_back(poc);
    }
    // The current POC is added only after the RPS is resolved, so xLongTermPoc cannot match the
    // picture itself.
    if (first)
        m_recentPocs.push_back(slice.poc);
    if (slice.isIntra())
        return;
    const size_t current = before.size() + after.size() + longTerm.size();
    if (current == 0)
        return;
    for (int list = 0; list < (slice.isInterB() ? 2 : 1); list++) {
        const int count = std::clamp(slice.numRefIdx[list], 0, MAX_NUM_REF);
        std::vector<int32_t> temp;
        const size_t wanted = std::max<size_t>(size_t(count), current);
        // The initial list cycles the used pictures until it holds wanted entries, with list 1
        // taking after ahead of before. For example, before {8, 4}, after {16} and count 4 give
        // list 0 as 8, 4, 16, 8 and list 1 as 16, 8, 4, 16.
        while (temp.size() < wanted) {
            for (const std::vector<int32_t>* part :
                { list == 0 ? &before : &after, list == 0 ? &after : &before, &longTerm }) {
                for (int32_t poc : *part) {
                    if (temp.size() < wanted)
                        temp.push_back(poc);
                }
            }
        }
        const bool modified = slice.refPicListModification.refPicListModificationFlag[list];
        for (int i = 0; i < count; i++) {
            // With modification, each entry takes its index into temp from refPicSetIdx, clamped
            // to the last entry of temp.
            const size_t entry = modified ? slice.refPicListModification.refPicSetIdx[list][i] : size_t(i);
            f.refs[list].push_back(temp[std::min(entry, temp.size() - 1)]);
        }
    }
}

int32_t UnitSyntaxReader::xLongTermPoc(
    const TComReferencePictureSet& rps, int index, const TComSPS& sps) const
{
    // When the MSB is present, POC[index] already holds the full value.
    if (rps.deltaPocMSBPresentFlag[index])
        return rps.POC[index];
    // Only the LSBs are coded: the latest picture since the IRAP with those LSBs.
    const int32_t mask = (int32_t(1) << sps.bitsForPOC) - 1;
    for (auto it = m_recentPocs.rbegin(); it != m_recentPocs.rend(); ++it) {
        if ((*it & mask) == rps.pocLSBLT[index])
            return *it;
    }
    // With no match, the LSB value itself is returned as the POC.
    return rps.pocLSBLT[index];
}
