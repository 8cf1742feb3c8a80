// Byte-stream reader and NAL unit parsing: start codes, emulation
// prevention, headers, on any input.

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t sum = 0;
    forEachNalUnit(data, size, [&sum](InputNALUnit& nal) {
        TComInputBitstream& bits = nal.bitstream;
        sum += nal.nalUnitType + nal.temporalId + nal.layerId + bits.epbPositions().size();
        while (bits.bitsLeft() >= 8)
            sum += bits.readBits(8);
    });
    return sum == 1 ? 0 : 0;
}
