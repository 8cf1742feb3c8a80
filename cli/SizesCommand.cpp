// zentrave-cli sizes FILE [--json]: per picture in decoding order its POC,
// NAL unit type, TemporalId, coded bytes (VCL NAL units as stored), slice
// types and reference lists by POC, read from the headers alone.

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "ResultStream.h"
#include "StreamCommands.h"
#include "streaminfo/StreamScan.h"

namespace {

std::string pocList(const std::vector<int32_t>& pocs)
{
    std::string text;
    for (int32_t poc : pocs)
        text += (text.empty() ? "" : ",") + std::to_string(poc);
    return text.empty() ? "-" : text;
}

} // namespace

int runSizes(const SizesOptions& options)
{
    StreamScanner scan;
    if (!scanInput(options.file, scan))
        return 2;
    FILE* out = results();
    if (options.json) {
        using nlohmann::json;
        json pictures = json::array();
        for (const PictureInfo& p : scan.pictures()) {
            pictures.push_back({ { "decode", p.decodeIndex }, { "output", p.outputIndex }, { "poc", p.poc },
                { "nal", nalUnitTypeName(p.nalType) }, { "tid", p.temporalId }, { "bytes", p.bytes },
                { "slices", p.sliceTypes }, { "L0", p.refs[0] }, { "L1", p.refs[1] } });
        }
        const std::string text = json { { "file", options.file }, { "pictures", pictures } }.dump(1);
        fprintf(out, "%s\n", text.c_str());
        return 0;
    }
    fprintf(out, "decode\toutput\tpoc\tnal\ttid\tbytes\tslices\tL0\tL1\n");
    for (const PictureInfo& p : scan.pictures()) {
        fprintf(out, "%u\t%d\t%d\t%s\t%u\t%llu\t%s\t%s\t%s\n", p.decodeIndex, p.outputIndex, p.poc,
            nalUnitTypeName(p.nalType), p.temporalId, static_cast<unsigned long long>(p.bytes),
            p.sliceTypes.c_str(), pocList(p.refs[0]).c_str(), pocList(p.refs[1]).c_str());
    }
    return 0;
}
