// zentrave-cli summary FILE [--json]: the stream as a whole (profile, tier,
// level, sizes, format, frame rate, picture and GOP statistics, bitrates,
// HRD, SEI types, colour description and HDR metadata).

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "ResultStream.h"
#include "StreamCommands.h"
#include "common/SEIMessages.h"
#include "streaminfo/StreamSummary.h"

namespace {

using nlohmann::json;

// Builds the whole summary as one JSON object, which runSummary prints either as JSON or as one
// line per top-level key. Values that do not apply are null rather than left out; colour and
// masteringDisplay are the exceptions.
json summaryJson(const StreamSummary& s)
{
    // Masking chromaFormatIdc with 3 keeps the index within these four names, so 1 gives "4:2:0"
    // and any larger value still lands in 0 to 3.
    static const char* const kChroma[] = { "4:0:0", "4:2:0", "4:2:2", "4:4:4" };
    json sei = json::array();
    for (uint32_t type : s.seiTypes)
        sei.push_back({ { "payloadType", type }, { "name", seiPayloadTypeName(type) } });
    // durationSeconds, averageBitrate and peakBitrate are null whenever frameRate is 0, like
    // frameRate itself. gop is null when gopCount is 0, and conformanceWindow and hrd are null
    // when their flags are false.
    json out = { { "profile", s.profile }, { "profileIdc", s.profileIdc },
        { "tier", s.highTier ? "High" : "Main" }, { "level", s.level }, { "width", s.width },
        { "height", s.height },
        { "conformanceWindow",
            s.conformanceWindow ? json { { "left", s.cropLeft }, { "right", s.cropRight },
                { "top", s.cropTop }, { "bottom", s.cropBottom } }
                                : json(nullptr) },
        { "displayWidth", s.displayWidth }, { "displayHeight", s.displayHeight },
        { "chromaFormat", kChroma[s.chromaFormatIdc & 3] }, { "bitDepthLuma", s.bitDepthLuma },
        { "bitDepthChroma", s.bitDepthChroma },
        { "frameRate", s.frameRate > 0 ? json(s.frameRate) : json(nullptr) }, { "nalUnits", s.nalUnits },
        { "bytes", s.fileBytes }, { "vclBytes", s.vclBytes }, { "pictures", s.pictures },
        { "pictureTypes", { { "I", s.iPictures }, { "P", s.pPictures }, { "B", s.bPictures } } },
        { "irapPictures", s.irapPictures },
        { "gop",
            s.gopCount ? json { { "count", s.gopCount }, { "min", s.gopMin }, { "mean", s.gopMean },
                { "max", s.gopMax } }
                       : json(nullptr) },
        { "durationSeconds", s.frameRate > 0 ? json(s.durationSeconds) : json(nullptr) },
        { "averageBitrate", s.frameRate > 0 ? json(s.averageBitrate) : json(nullptr) },
        { "peakBitrate", s.frameRate > 0 ? json(s.peakBitrate) : json(nullptr) },
        { "hrd",
            s.hrdPresent ? json { { "nal", s.nalHrd }, { "vcl", s.vclHrd }, { "bitrate", s.hrdBitrate },
                { "cpbSize", s.hrdCpbSize }, { "cbr", s.hrdCbr } }
                         : json(nullptr) },
        { "sei", sei } };
    // Added only when the stream has a colour description, so the key is missing rather than null
    // otherwise; masteringDisplay below is handled the same way.
    if (s.colourDescription)
        out["colour"] = { { "primaries", s.colourPrimaries }, { "transfer", s.transferCharacteristics },
            { "matrix", s.matrixCoefficients }, { "fullRange", s.fullRange } };
    if (s.masteringDisplay)
        out["masteringDisplay"] = { { "primaries",
                                        { { s.displayPrimaries[0][0], s.displayPrimaries[0][1] },
                                            { s.displayPrimaries[1][0], s.displayPrimaries[1][1] },
                                            { s.displayPrimaries[2][0], s.displayPrimaries[2][1] } } },
            { "whitePoint", { s.whitePoint[0], s.whitePoint[1] } }, { "maxLuminance", s.maxLuminance },
            { "minLuminance", s.minLuminance } };
    // Unlike colour and masteringDisplay, this key is always present and is null when the stream
    // has no content light level.
    out["contentLightLevel"] = s.contentLightLevel
        ? json { { "maxContentLightLevel", s.maxContentLightLevel },
              { "maxPicAverageLightLevel", s.maxPicAverageLightLevel } }
        : json(nullptr);
    return out;
}

} // namespace

int runSummary(const SummaryOptions& options)
{
    StreamScanner scan;
    // scanInput has already printed its one-line message, and 2 is the exit status for input that
    // cannot be read.
    if (!scanInput(options.file, scan))
        return 2;
    const json summary = summaryJson(summarizeStream(scan));
    FILE* out = results();
    if (options.json) {
        // Copied so the "file" key goes only into the JSON output, not into the text lines.
        json all = summary;
        all["file"] = options.file;
        fprintf(out, "%s\n", all.dump(1).c_str());
        return 0;
    }
    // nlohmann::json keeps object keys sorted, so the text lines come in alphabetical key order,
    // not in build order. Strings print bare and everything else as compact JSON, e.g.
    // "tier\tMain" but "frameRate\tnull".
    for (const auto& item : summary.items()) {
        const std::string value
            = item.value().is_string() ? item.value().get<std::string>() : item.value().dump();
        fprintf(out, "%s\t%s\n", item.key().c_str(), value.c_str());
    }
    return 0;
}
