/*
 * Reads one unit: an empty one only draws a warning and a false return, while any other has its
 * header parsed.
 */
#include "NalUnitReading.h"

#include <cstdio>

bool readNalUnit(AnnexBReader& reader, InputNALUnit& nal)
{
    ByteStreamStats stats;
    reader.nextNalUnit(nal.bitstream.payload(), stats);
    if (nal.bitstream.payload().empty()) {
        fprintf(stderr, "Warning: Attempt to decode an empty NAL unit\n");
        return false;
    }
    parseNalUnit(nal);
    return true;
}
