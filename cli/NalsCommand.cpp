// zentrave-cli nals FILE: one line per NAL unit in file order.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "InputFile.h"
#include "MappedFile.h"
#include "ResultStream.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"

int runNals(const Arguments& args)
{
    if (args.size() != 1) {
        fprintf(stderr, "usage: zentrave-cli nals FILE\n");
        return 2;
    }
    if (!openInputFile(args[0]))
        return 2;
    MappedFile file;
    if (!file.open(args[0])) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': %s\n", args[0].c_str(), strerror(errno));
        return 2;
    }

    AnnexBReader reader(file.data(), file.size());
    FILE* out = results();
    fprintf(out, "index\tposition\ttype\tname\tlayer\ttid\tpayload\tepb\n");
    int index = 0;
    bool ended = false;
    while (!ended) {
        // The position the navigation records: the unit's first header byte.
        const long long position = static_cast<long long>(reader.position());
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
        fprintf(out, "%d\t%lld\t%u\t%s\t%u\t%d\t%zu\t%zu\n", index++, position, nal.nalUnitType,
            nalUnitTypeName(nal.nalUnitType), nal.layerId, int(nal.temporalId), size,
            nal.bitstream.epbPositions().size());
    }
    return 0;
}
