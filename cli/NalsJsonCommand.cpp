// zentrave-cli nals FILE --json: every NAL unit in file order with its
// position and size, and for slice segments the POC, slice type,
// slice_segment_address and QP read from the header.

#include <cstdio>

#include <nlohmann/json.hpp>

#include "ResultStream.h"
#include "StreamCommands.h"
#include "streaminfo/StreamScan.h"

int runNalsJson(const NalsJsonOptions& options)
{
    StreamScanner scan;
    if (!scanInput(options.file, scan))
        return 2;
    using nlohmann::json;
    static const char* const kSliceTypes[] = { "B", "P", "I" };
    json units = json::array();
    for (const NalInfo& nal : scan.nals()) {
        json unit
            = { { "index", nal.index }, { "offset", nal.offset }, { "size", nal.size }, { "type", nal.type },
                  { "name", nalUnitTypeName(nal.type) }, { "layer", nal.layer }, { "tid", nal.temporalId } };
        if (nal.sliceParsed) {
            unit["slice"] = { { "poc", nal.slice.poc }, { "sliceType", kSliceTypes[nal.slice.sliceType] },
                { "sliceSegmentAddress", nal.slice.sliceSegmentAddress }, { "qp", nal.slice.qp },
                { "dependent", nal.slice.dependent }, { "picture", nal.picture } };
        }
        units.push_back(std::move(unit));
    }
    const std::string text = json { { "file", options.file }, { "units", units } }.dump(1);
    fprintf(results(), "%s\n", text.c_str());
    return 0;
}
