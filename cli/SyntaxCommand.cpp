// zentrave-cli syntax FILE [--json]: the syntax record of every VPS, SPS and
// PPS NAL unit in file order, and the type, size and decoded picture hash of
// every SEI message.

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
#include "common/TComVPS.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"
#include "dec/SEIReader.h"
#include "dec/TDecCavlc.h"

namespace {

using nlohmann::json;

json recordRows(const SyntaxRecord& record)
{
    json rows = json::array();
    for (size_t i = 0; i < record.size(); i++) {
        const uint32_t value = record.value(i);
        rows.push_back({ { "name", record.name(i) },
            { "value", value == SyntaxRecord::kNoValue ? json(nullptr) : json(int32_t(value)) } });
    }
    return rows;
}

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
        if (framing.parsed && parsedIndex < messages.size()) {
            const SEI* message = messages[parsedIndex++].get();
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

// One entry per parameter set or SEI NAL unit; other units are left out.
json describeUnit(
    InputNALUnit& nal, int index, TDecCavlc& cavlc, SEIReader& seiReader, std::unique_ptr<TComSPS>& lastSps)
{
    json unit
        = { { "index", index }, { "type", nal.nalUnitType }, { "name", nalUnitTypeName(nal.nalUnitType) } };
    cavlc.setBitstream(&nal.bitstream);
    switch (nal.nalUnitType) {
    case NAL_VPS: {
        TComVPS vps;
        unit["withinModel"] = cavlc.parseVideoParameterSet(&vps);
        unit["rows"] = recordRows(vpsSyntaxRecord());
        break;
    }
    case NAL_SPS: {
        auto sps = std::make_unique<TComSPS>();
        const bool withinModel = cavlc.parseSequenceParameterSet(sps.get());
        unit["withinModel"] = withinModel;
        unit["rows"] = recordRows(sps->record);
        if (withinModel)
            lastSps = std::move(sps);
        break;
    }
    case NAL_PPS: {
        TComPPS pps;
        unit["withinModel"] = cavlc.parsePictureParameterSet(&pps);
        unit["rows"] = recordRows(pps.record);
        break;
    }
    case NAL_PREFIX_SEI:
    case NAL_SUFFIX_SEI:
        // Messages that need the active SPS use the last valid SPS of the file.
        unit["sei"] = seiMessages(seiReader, nal, lastSps.get());
        break;
    default:
        return nullptr;
    }
    return unit;
}

void printText(const json& unit)
{
    printf("# %d %s (type %d)%s\n", unit["index"].get<int>(), unit["name"].get<std::string>().c_str(),
        unit["type"].get<int>(),
        unit.contains("withinModel") && !unit["withinModel"].get<bool>() ? " outside the data model" : "");
    if (unit.contains("rows")) {
        for (const json& row : unit["rows"]) {
            if (row["value"].is_null())
                printf("%s\t\n", row["name"].get<std::string>().c_str());
            else
                printf("%s\t%d\n", row["name"].get<std::string>().c_str(), row["value"].get<int>());
        }
    }
    if (unit.contains("sei")) {
        for (const json& message : unit["sei"]) {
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

int runSyntax(const Arguments& args)
{
    const bool asJson = args.size() == 2 && args[1] == "--json";
    if (args.empty() || args.size() > 2 || (args.size() == 2 && !asJson)) {
        fprintf(stderr, "usage: zentrave-cli syntax FILE [--json]\n");
        return 2;
    }
    auto stream = openInputFile(args[0]);
    if (!stream)
        return 2;

    AnnexBReader reader(*stream);
    TDecCavlc cavlc;
    SEIReader seiReader;
    seiReader.setNoteStream(stderr); // keep the standard output for the listing
    std::unique_ptr<TComSPS> lastSps;
    json units = json::array();
    int index = 0;
    bool ended = false;
    while (!ended) {
        InputNALUnit nal;
        ByteStreamStats stats;
        ended = reader.nextNalUnit(nal.bitstream.payload(), stats);
        if (nal.bitstream.payload().empty())
            continue;
        parseNalUnit(nal);
        json unit = describeUnit(nal, index++, cavlc, seiReader, lastSps);
        if (unit.is_null())
            continue;
        if (asJson)
            units.push_back(std::move(unit));
        else
            printText(unit);
    }
    if (asJson)
        std::cout << json { { "file", args[0] }, { "units", units } }.dump(1) << "\n";
    return 0;
}
