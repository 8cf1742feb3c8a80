/*
 * Splits Annex B streams into NAL units and splices a test stream from a corpus stream.
 * craAfterEndOfSequence writes the whole stream with four-byte start codes, then an end of
 * sequence unit, then the parameter sets again, then the units from the second CRA picture on
 * without RASL pictures.
 */
#include "support/SplicedStreams.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "dec/NALUnit.h"

namespace {

// The type bits of the two-byte HEVC NAL header, after the forbidden zero bit.
uint32_t unitType(const std::string& unit) { return (uint8_t(unit[0]) >> 1) & 0x3F; }

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<std::string> splitUnits(const std::string& bytes)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= bytes.size(); i++)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            starts.push_back(i + 3);
    std::vector<std::string> units;
    for (size_t k = 0; k < starts.size(); k++) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : bytes.size();
        // Trailing zeros are dropped, among them the leading zero of a four-byte start code that
        // follows.
        while (end > starts[k] && bytes[end - 1] == 0)
            end--;
        units.push_back(bytes.substr(starts[k], end - starts[k]));
    }
    return units;
}

std::string craAfterEndOfSequence()
{
    const std::vector<std::string> units
        = splitUnits(readFile(std::string(ZENTRAVE_STREAMS) + "/open_gop.bin"));
    std::string out;
    auto put = [&out](const std::string& unit) { out += std::string("\0\0\0\1", 4) + unit; };
    std::vector<size_t> cras;
    for (size_t i = 0; i < units.size(); i++) {
        put(units[i]);
        if (unitType(units[i]) == NAL_CRA)
            cras.push_back(i);
    }
    // Type EOS with layer id 0 and temporal id plus one equal to 1.
    put(std::string { char(NAL_EOS << 1), 1 });
    for (const std::string& unit : units)
        if (unitType(unit) >= NAL_VPS && unitType(unit) <= NAL_PPS)
            put(unit);
    bool leading = false;
    // at throws when the stream holds fewer than two CRA pictures.
    for (size_t i = cras.at(1); i < units.size(); i++) {
        const uint32_t type = unitType(units[i]);
        if (type == NAL_RASL_N || type == NAL_RASL_R)
            leading = true;
        else if (type < 32)
            leading = false;
        if (!leading)
            put(units[i]); // the suffix SEI of a leading picture goes with it
    }
    return out;
}
