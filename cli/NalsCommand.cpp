// zentrave-cli nals FILE: one line per NAL unit in file order (with --json,
// the form of NalsJsonCommand.cpp). A plain file is read mapped into memory;
// standard input and containers through the stream openInputFile gives.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "InputFile.h"
#include "MappedFile.h"
#include "ResultStream.h"
#include "StreamCommands.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"
#include "demux/HevcExtraction.h"

namespace {

int listUnits(AnnexBReader& reader, std::istream* stream)
{
    FILE* out = results();
    fprintf(out, "index\tposition\ttype\tname\tlayer\ttid\tpayload\tepb\n");
    int index = 0;
    bool ended = false;
    while (!ended) {
        // The position the navigation records: the unit's first header byte.
        const long long position
            = static_cast<long long>(stream ? int64_t(stream->tellg()) : reader.position());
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

} // namespace

int runNals(const NalsOptions& options)
{
    if (options.json)
        return runNalsJson(NalsJsonOptions { options.input });
    const std::string& path = options.input;
    if (path == "-" || fileLooksLikeContainer(path)) {
        auto stream = openInputFile(path);
        if (!stream)
            return 2;
        AnnexBReader reader(*stream);
        return listUnits(reader, stream.get());
    }
    // The same checks and messages as every other subcommand's input.
    if (!openInputFile(path))
        return 2;
    MappedFile file;
    if (!file.open(path)) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': %s\n", path.c_str(), strerror(errno));
        return 2;
    }
    AnnexBReader reader(file.data(), file.size());
    return listUnits(reader, nullptr);
}
