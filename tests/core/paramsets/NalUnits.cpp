/*
 * Reads an Annex B file into NAL units with parsed headers, and runs the CAVLC parser over SPS and
 * PPS payloads. Each parse reports whether the parser kept within its model and, through
 * consumedToEnd, whether only zero bits followed. firstSps and firstPps read the whole file, then
 * parse the first unit of the wanted type.
 */
#include "NalUnits.h"

#include <fstream>

#include "dec/AnnexBReader.h"
#include "dec/TDecCavlc.h"

std::vector<InputNALUnit> readNalUnits(const std::string& path)
{
    std::vector<InputNALUnit> units;
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened gives an empty list, so firstSps and firstPps return null for
    // it.
    if (!stream)
        return units;
    AnnexBReader reader(stream);
    NalUnitSequence sequence(reader);
    for (InputNALUnit nal; sequence.next(nal.bitstream.payload()); nal = InputNALUnit()) {
        parseNalUnit(nal);
        units.push_back(std::move(nal));
    }
    return units;
}

bool consumedToEnd(TComInputBitstream& bitstream)
{
    // Reads one bit at a time: the first set bit returns false at once, and an empty remainder
    // returns true.
    while (bitstream.bitsLeft() > 0) {
        if (bitstream.readBits(1) != 0)
            return false;
    }
    return true;
}

ParsedSps parseSps(InputNALUnit nal)
{
    ParsedSps parsed;
    parsed.sps = std::make_unique<TComSPS>();
    TDecCavlc cavlc;
    cavlc.setBitstream(&nal.bitstream);
    parsed.withinModel = cavlc.parseSequenceParameterSet(parsed.sps.get());
    parsed.exactEnd = consumedToEnd(nal.bitstream);
    return parsed;
}

std::unique_ptr<TComPPS> parsePps(InputNALUnit nal, bool* withinModel, bool* exactEnd)
{
    auto pps = std::make_unique<TComPPS>();
    TDecCavlc cavlc;
    cavlc.setBitstream(&nal.bitstream);
    const bool within = cavlc.parsePictureParameterSet(pps.get());
    if (withinModel)
        *withinModel = within;
    if (exactEnd)
        *exactEnd = consumedToEnd(nal.bitstream);
    return pps;
}

std::unique_ptr<TComSPS> firstSps(const std::string& path)
{
    for (InputNALUnit& nal : readNalUnits(path)) {
        if (nal.nalUnitType == NAL_SPS)
            return parseSps(nal).sps;
    }
    return nullptr;
}

std::unique_ptr<TComPPS> firstPps(const std::string& path)
{
    for (InputNALUnit& nal : readNalUnits(path)) {
        if (nal.nalUnitType == NAL_PPS)
            return parsePps(nal);
    }
    return nullptr;
}
