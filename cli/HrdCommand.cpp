// zentrave-cli hrd FILE [--json] [--bitrate B --cpb-size S] [--fps F]: the
// coded picture buffer fullness at each removal (before and after), from the
// stream's HRD parameters and timing SEI, or a leaky bucket of the given
// bitrate (bits/s) and size (bits); underflows and overflows listed.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "ResultStream.h"
#include "StreamCommands.h"
#include "streaminfo/CpbModel.h"

int runHrd(const HrdOptions& options)
{
    StreamScanner scan;
    // Exit status 2 means the input could not be opened; openInputFile has already printed why.
    if (!scanInput(options.file, scan))
        return 2;
    CpbResult cpb;
    const char* source = "stream";
    // The leaky bucket is used only when both --bitrate and --cpb-size are positive. Giving just
    // one of them falls back to the stream's HRD parameters.
    if (options.bitrate > 0 && options.cpbSize > 0) {
        // --fps overrides the stream's frame rate. If neither gives a positive rate, the command
        // stops, because cpbLeakyBucket is given that rate.
        const double frameRate = options.frameRate > 0 ? options.frameRate : streamFrameRate(scan);
        if (frameRate <= 0) {
            fprintf(stderr, "zentrave-cli: the stream gives no frame rate; set one with --fps\n");
            return 2;
        }
        cpb = cpbLeakyBucket(scan, options.bitrate, options.cpbSize, frameRate);
        source = "leaky bucket";
    } else if (!cpbFromStream(scan, cpb)) {
        fprintf(stderr,
            "zentrave-cli: no HRD parameters with buffering periods in '%s'; give --bitrate and --cpb-size\n",
            options.file.c_str());
        // Exit 1 rather than 2: the input was read but lacks the HRD data.
        return 1;
    }
    FILE* out = results();
    if (options.json) {
        using nlohmann::json;
        json points = json::array();
        // curve holds two points per unit: the fullness just before removal at index 2n, and just
        // after at 2n+1. The loop stops at the last complete pair, so a 5-point curve gives units
        // 0 and 1. arrivalEnd is indexed by unit.
        for (size_t n = 0; n * 2 + 1 < cpb.curve.size(); n++) {
            points.push_back(
                { { "decode", n }, { "removal", cpb.curve[2 * n].time }, { "before", cpb.curve[2 * n].bits },
                    { "after", cpb.curve[2 * n + 1].bits }, { "arrivalEnd", cpb.arrivalEnd[n] } });
        }
        const json result = { { "file", options.file }, { "source", source }, { "bitrate", cpb.bitrate },
            { "cpbSize", cpb.size }, { "cbr", cpb.cbr }, { "units", points },
            { "underflows", cpb.underflows }, { "overflows", cpb.overflows } };
        fprintf(out, "%s\n", result.dump(1).c_str());
        return 0;
    }
    fprintf(out, "# %s: bitrate %.0f bit/s, CPB %.0f bits, %s\n", source, cpb.bitrate, cpb.size,
        cpb.cbr ? "CBR" : "VBR");
    fprintf(out, "decode\tremoval\tbefore\tafter\tarrival_end\n");
    for (size_t n = 0; n * 2 + 1 < cpb.curve.size(); n++)
        fprintf(out, "%zu\t%.6f\t%.0f\t%.0f\t%.6f\n", n, cpb.curve[2 * n].time, cpb.curve[2 * n].bits,
            cpb.curve[2 * n + 1].bits, cpb.arrivalEnd[n]);
    // After the table, each entry of underflows and overflows is printed on its own line.
    for (uint32_t n : cpb.underflows)
        fprintf(out, "underflow\t%u\n", n);
    for (uint32_t n : cpb.overflows)
        fprintf(out, "overflow\t%u\n", n);
    return 0;
}
