// zentrave-cli nals FILE: one line per NAL unit in file order (with --json,
// the form of NalsJsonCommand.cpp).

#include <cstdio>

#include "Commands.h"
#include "InputFile.h"
#include "ResultStream.h"
#include "StreamCommands.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"

int runNals(const NalsOptions& options)
{
    if (options.json)
        return runNalsJson(NalsJsonOptions { options.input });
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;

    AnnexBReader reader(*stream);
    FILE* out = results();
    fprintf(out, "index\tposition\ttype\tname\tlayer\ttid\tpayload\tepb\n");
    int index = 0;
    bool ended = false;
    while (!ended) {
        // The position the navigation records: the unit's first header byte.
        const long long position = static_cast<long long>(stream->tellg());
        InputNALUnit nal;
        ByteStreamStats stats;
        ended = reader.nextNalUnit(nal.bitstream.payload(), stats);
        if (nal.bitstream.payload().empty()) {
            if (!ended)
                fprintf(stderr, "Warning: Attempt to decode an empty NAL unit\n");
            continue;
        }
        const size_t size = nal.bitstream.payload().size();
        parseNalUnit(nal);
        if (nal.cabacZeroWords)
            printf("\nDetected %d instances of cabac_zero_word\n", int(nal.cabacZeroWords));
        fprintf(out, "%d\t%lld\t%u\t%s\t%u\t%d\t%zu\t%zu\n", index++, position, nal.nalUnitType,
            nalUnitTypeName(nal.nalUnitType), nal.layerId, int(nal.temporalId), size,
            nal.bitstream.epbPositions().size());
    }
    return 0;
}
