#pragma once
// The NAL units of an Annex B file, converted to RBSP with parsed headers,
// and parse helpers over them.

#include <memory>
#include <string>
#include <vector>

#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComVPS.h"
#include "dec/NALUnit.h"

std::vector<InputNALUnit> readNalUnits(const std::string& path);

// True when the reader stands at the end of the payload, or only zero bits remain.
bool consumedToEnd(TComInputBitstream& bitstream);

// Parses the payload of a parameter set NAL unit; the flag tells whether the
// parser kept within the data model and read the payload exactly to its end.
struct ParsedSps {
    std::unique_ptr<TComSPS> sps;
    bool withinModel = false;
    bool exactEnd = false;
};
ParsedSps parseSps(InputNALUnit nal);
std::unique_ptr<TComPPS> parsePps(InputNALUnit nal, bool* withinModel = nullptr, bool* exactEnd = nullptr);

// The first SPS and PPS of a stream.
std::unique_ptr<TComSPS> firstSps(const std::string& path);
std::unique_ptr<TComPPS> firstPps(const std::string& path);
