#pragma once
// NAL units, their headers and the conversion of a NAL unit to its RBSP.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dec/TComInputBitstream.h"

enum NalUnitType : uint32_t {
    NAL_TRAIL_N = 0, NAL_TRAIL_R = 1, NAL_TSA_N = 2, NAL_TSA_R = 3, NAL_STSA_N = 4, NAL_STSA_R = 5,
    NAL_RADL_N = 6, NAL_RADL_R = 7, NAL_RASL_N = 8, NAL_RASL_R = 9,
    NAL_BLA_W_LP = 16, NAL_BLA_W_RADL = 17, NAL_BLA_N_LP = 18,
    NAL_IDR_W_RADL = 19, NAL_IDR_N_LP = 20, NAL_CRA = 21,
    NAL_VPS = 32, NAL_SPS = 33, NAL_PPS = 34, NAL_AUD = 35, NAL_EOS = 36, NAL_EOB = 37,
    NAL_FD = 38, NAL_PREFIX_SEI = 39, NAL_SUFFIX_SEI = 40,
};

// The name H.265 Table 7-1 gives a nal_unit_type ("RSV_VCL_N10", "UNSPEC48", ...).
const char* nalUnitTypeName(uint32_t type);

inline bool isVclNalUnitType(uint32_t type) { return type < 32; }
inline bool isIdrOrBla(uint32_t type) { return type >= NAL_BLA_W_LP && type <= NAL_IDR_N_LP; }

class NALUnit {
public:
    virtual ~NALUnit() = default;
    uint32_t nalUnitType = 0;
    uint32_t temporalId = 0;
    uint32_t layerId = 0;
};

class InputNALUnit : public NALUnit {
public:
    TComInputBitstream bitstream;
    // cabac_zero_word instances removed from the end of a VCL unit.
    uint32_t cabacZeroWords = 0;
};

// Removes emulation prevention bytes in place, recording their positions in
// the bytes as read; a VCL unit also loses its trailing zero bytes, whose
// count is returned.
size_t convertToRbsp(std::vector<uint8_t>& buffer, TComInputBitstream& bitstream, bool isVcl);

// Converts the unit's payload to its RBSP and parses the two-byte header.
// The payload must not be empty.
void parseNalUnit(InputNALUnit& nal);
