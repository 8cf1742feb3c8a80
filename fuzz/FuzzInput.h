#pragma once
// The fuzz input as the NAL units an Annex B reader finds in it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"

// Calls visit for every non-empty NAL unit of the buffer, header parsed.
inline void forEachNalUnit(const uint8_t* data, size_t size, const std::function<void(InputNALUnit&)>& visit)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    AnnexBReader reader(stream);
    for (int units = 0; units < 4096; units++) {
        InputNALUnit nal;
        ByteStreamStats stats;
        const bool ended = reader.nextNalUnit(nal.bitstream.payload(), stats);
        if (!nal.bitstream.payload().empty()) {
            parseNalUnit(nal);
            visit(nal);
        }
        if (ended)
            break;
    }
}
