#pragma once
// Walks a corpus stream: stores its parameter sets and parses every slice
// segment header the way the decoder top does (pilot initialised, values of
// the previous segment of the picture inherited, previous TemporalId-0 POC
// tracked).

#include <memory>
#include <string>
#include <vector>

#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"

namespace slicetest {

// The slice's SPS and PPS pointers refer to copies the entry keeps (the
// parameter set store does not outlive the walk).
struct ParsedSlice {
    TComSlice slice;
    std::unique_ptr<TComSPS> sps;
    std::unique_ptr<TComPPS> pps;
    bool parsed = false;
    uint32_t temporalId = 0;
    bool firstInPicture = false;
    uint32_t headerEnd = 0; // RBSP byte position after the header
    std::vector<uint8_t> rbsp; // the whole NAL unit after emulation prevention removal
};

struct ParsedStream {
    bool opened = false;
    std::vector<std::unique_ptr<ParsedSlice>> slices;
    uint32_t ctuSize = 0;
    uint32_t widthInCtus = 0;
    uint32_t heightInCtus = 0;
};

ParsedStream parseStreamSlices(const std::string& path);

} // namespace slicetest
