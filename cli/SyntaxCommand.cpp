// zentrave-cli syntax FILE [--json] [--slices] [--bits]: the syntax record of
// every VPS, SPS and PPS NAL unit in file order (and of every slice segment
// header with --slices), and the type, size and decoded picture hash of every
// SEI message. --bits adds each row's bit offset in its unit (emulation
// prevention bytes counted) and its length.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "InputFile.h"
#include "common/SEIMessages.h"
#include "common/SyntaxRecord.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"
#include "common/TComVPS.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"
#include "dec/ParameterSetManager.h"
#include "dec/SEIReader.h"
#include "dec/TDecCavlc.h"

namespace {

using nlohmann::json;

// With bits, rows carry their bit positions.
json recordRows(const SyntaxRecord& record, bool bits)
{
    // Turns each record entry into a name and value row. The value is cast to int32_t so that all
    // 32 bits come out signed, e.g. 0xFFFFFFFF prints as -1. kNoValue becomes null.
    json rows = json::array();
    for (size_t i = 0; i < record.size(); i++) {
        const uint32_t value = record.value(i);
        json row = { { "name", record.name(i) },
            { "value", value == SyntaxRecord::kNoValue ? json(nullptr) : json(int32_t(value)) } };
        // Bit positions are added only when --bits is given and the row has a coding; rows whose
        // coding is None get none, even with --bits.
        if (bits && record.bits(i).coding != SyntaxCoding::None) {
            row["bitOffset"] = record.bits(i).offset;
            row["bitLength"] = record.bits(i).length;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// framing() lists every message found in the unit, parsed or not, while messages holds only the
// parsed ones in the same order. parsedIndex therefore advances only on parsed entries, pairing
// each with its object.
json seiMessages(SEIReader& reader, InputNALUnit& nal, const TComSPS* sps)
{
    SEIMessages messages;
    reader.parseSeiMessages(&nal.bitstream, messages, nal.nalUnitType, sps, nullptr);
    json list = json::array();
    size_t parsedIndex = 0;
    for (const SeiFraming& framing : reader.framing()) {
        json entry
            = { { "payloadType", framing.payloadType }, { "name", seiPayloadTypeName(framing.payloadType) },
                  { "payloadSize", framing.payloadSize }, { "parsed", framing.parsed } };
        // The size check keeps a parsed framing entry with no matching object from reading past
        // the end of messages.
        if (framing.parsed && parsedIndex < messages.size()) {
            const SEI* message = messages[parsedIndex++].get();
            // Only decoded picture hash messages get their values listed, one text per entry of
            // pictureHash, with the method name taken from kMethods.
            if (const auto* hash = dynamic_cast<const SEIDecodedPictureHash*>(message)) {
                static const char* const kMethods[] = { "MD5", "CRC", "checksum", "none" };
                json values = json::array();
                for (size_t c = 0; c < hash->pictureHash.size(); c++)
                    values.push_back(hash->hashText(c));
                entry["hash"] = { { "method", kMethods[hash->method] }, { "values", values } };
            }
        }
        list.push_back(entry);
    }
    return list;
}

// What the listing keeps across NAL units.
struct ListingState {
    TDecCavlc cavlc;
    SEIReader seiReader;
    ParameterSetManager parameterSets; // for slice headers
    // A raw pointer to the SPS object now owned by parameterSets.
    const TComSPS* lastSps = nullptr; // the last valid SPS of the file
    // Reused for every slice segment; initSlice resets it before each parse.
    TComSlice slice;
    int32_t prevTid0Poc = 0;
    bool slices = false;
    bool bits = false;
};

// Types 0 to 9 and 16 to 21 are the HEVC VCL types in use; the reserved types 10 to 15 and 22 to
// 23 are not listed as slices.
bool isSliceSegment(uint32_t type) { return type <= 9 || (type >= 16 && type <= 21); }

json describeSliceHeader(InputNALUnit& nal, ListingState& state)
{
    TComSlice& slice = state.slice;
    slice.initSlice();
    slice.nalUnitType = nal.nalUnitType;
    const bool parsed = state.cavlc.parseSliceSegmentHeader(&slice, &state.parameterSets, state.prevTid0Poc);
    const uint32_t type = nal.nalUnitType;
    // Odd types up to 15 are sub-layer reference pictures and 16 to 23 are IRAP types. prevTid0Poc
    // therefore follows only TemporalId 0 reference pictures other than RASL_R and RADL_R. For
    // example, TRAIL_R (1) at TemporalId 0 updates it, while TRAIL_N (0) and RASL_R (9) leave it
    // unchanged.
    const bool reference = (type <= 15 && (type & 1)) || (type >= 16 && type <= 23);
    if (parsed && nal.temporalId == 0 && reference && type != NAL_RASL_R && type != NAL_RADL_R)
        state.prevTid0Poc = slice.poc;
    json rows = recordRows(slice.record, state.bits);
    return { { "parsed", parsed }, { "rows", rows } };
}

// One entry per parameter set or SEI NAL unit (and slice segment with
// --slices); other units are left out.
json describeUnit(InputNALUnit& nal, int index, ListingState& state)
{
    TDecCavlc& cavlc = state.cavlc;
    json unit
        = { { "index", index }, { "type", nal.nalUnitType }, { "name", nalUnitTypeName(nal.nalUnitType) } };
    // One TDecCavlc reads every unit, so it is pointed at this unit's bits before any parse.
    cavlc.setBitstream(&nal.bitstream);
    switch (nal.nalUnitType) {
    case NAL_VPS: {
        auto vps = std::make_unique<TComVPS>();
        const bool withinModel = cavlc.parseVideoParameterSet(vps.get());
        unit["withinModel"] = withinModel;
        unit["rows"] = recordRows(vps->record, state.bits);
        // Only sets that parse within the model are stored, so later slice headers resolve only
        // against them. The set's rows are listed either way.
        if (withinModel)
            state.parameterSets.storeVideoParameterSet(std::move(vps), nal.bitstream.payload());
        break;
    }
    case NAL_SPS: {
        auto sps = std::make_unique<TComSPS>();
        const bool withinModel = cavlc.parseSequenceParameterSet(sps.get());
        unit["withinModel"] = withinModel;
        unit["rows"] = recordRows(sps->record, state.bits);
        if (withinModel) {
            // The pointer is taken before the move; moving the unique_ptr leaves the SPS object
            // where it is.
            state.lastSps = sps.get();
            state.parameterSets.storeSequenceParameterSet(std::move(sps), nal.bitstream.payload());
        }
        break;
    }
    case NAL_PPS: {
        auto pps = std::make_unique<TComPPS>();
        const bool withinModel = cavlc.parsePictureParameterSet(pps.get());
        unit["withinModel"] = withinModel;
        unit["rows"] = recordRows(pps->record, state.bits);
        if (withinModel)
            state.parameterSets.storePictureParameterSet(std::move(pps), nal.bitstream.payload());
        break;
    }
    case NAL_PREFIX_SEI:
    case NAL_SUFFIX_SEI:
        // Messages that need the active SPS use the last valid SPS of the file.
        unit["sei"] = seiMessages(state.seiReader, nal, state.lastSps);
        break;
    default:
        // Returning null tells runSyntax to skip the unit. The index is still used up, so listed
        // indices keep their file positions with gaps.
        if (!state.slices || !isSliceSegment(nal.nalUnitType))
            return nullptr;
        {
            json header = describeSliceHeader(nal, state);
            unit["withinModel"] = header["parsed"];
            unit["rows"] = header["rows"];
        }
        break;
    }
    return unit;
}

void printText(const json& unit)
{
    // The heading line is "# index name (type N)", followed by " outside the data model" only when
    // withinModel is present and false.
    printf("# %d %s (type %d)%s\n", unit["index"].get<int>(), unit["name"].get<std::string>().c_str(),
        unit["type"].get<int>(),
        unit.contains("withinModel") && !unit["withinModel"].get<bool>() ? " outside the data model" : "");
    if (unit.contains("rows")) {
        for (const json& row : unit["rows"]) {
            // A null value prints as the name with an empty column; with --bits, the offset and
            // length follow the value as two more tab-separated columns.
            if (row["value"].is_null())
                printf("%s\t\n", row["name"].get<std::string>().c_str());
            else if (row.contains("bitOffset"))
                printf("%s\t%d\t%u\t%u\n", row["name"].get<std::string>().c_str(), row["value"].get<int>(),
                    row["bitOffset"].get<uint32_t>(), row["bitLength"].get<uint32_t>());
            else
                printf("%s\t%d\n", row["name"].get<std::string>().c_str(), row["value"].get<int>());
        }
    }
    if (unit.contains("sei")) {
        for (const json& message : unit["sei"]) {
            // One line per SEI message, then one "hash" line per value of a decoded picture hash.
            printf("SEI\t%u\t%s\tsize %u\n", message["payloadType"].get<uint32_t>(),
                message["name"].get<std::string>().c_str(), message["payloadSize"].get<uint32_t>());
            if (message.contains("hash")) {
                for (const json& value : message["hash"]["values"])
                    printf("hash\t%s\t%s\n", message["hash"]["method"].get<std::string>().c_str(),
                        value.get<std::string>().c_str());
            }
        }
    }
}

} // namespace

int runSyntax(const SyntaxOptions& options)
{
    const bool asJson = options.json;
    const bool slices = options.slices;
    auto stream = openInputFile(options.input);
    const bool bits = options.bits;
    if (!stream)
        return 2;

    AnnexBReader reader(*stream);
    ListingState state;
    state.slices = slices;
    state.bits = bits;
    // Notes from SEI parsing go to standard error so that they do not mix into the listing.
    state.seiReader.setNoteStream(stderr); // keep the standard output for the listing
    json units = json::array();
    int index = 0;
    NalUnitSequence sequence(reader);
    // nal is reset to a fresh InputNALUnit after each unit, so nothing parsed from one unit
    // carries into the next. sequence.next fills the payload and returns false at the end of the
    // stream.
    for (InputNALUnit nal; sequence.next(nal.bitstream.payload()); nal = InputNALUnit()) {
        parseNalUnit(nal);
        if (nal.cabacZeroWords)
            printf("\nDetected %d instances of cabac_zero_word\n", int(nal.cabacZeroWords));
        json unit = describeUnit(nal, index++, state);
        if (unit.is_null())
            continue;
        // JSON units are collected and printed as one document after the loop; text units are
        // printed as soon as they are described.
        if (asJson)
            units.push_back(std::move(unit));
        else
            printText(unit);
    }
    if (asJson)
        std::cout << json { { "file", options.input }, { "units", units } }.dump(1) << "\n";
    return 0;
}
