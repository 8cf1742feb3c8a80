#pragma once
// Read operations for the fixed-length and Exp-Golomb coded syntax elements
// of parameter sets, slice segment headers and SEI messages. They record
// nothing; the parse routines of TDecCavlc do.

#include <cstdint>

#include "dec/TComInputBitstream.h"

class SyntaxElementParser {
public:
    virtual ~SyntaxElementParser() = default;

    void setBitstream(TComInputBitstream* bitstream) { m_bitstream = bitstream; }
    TComInputBitstream* bitstream() const { return m_bitstream; }

    uint32_t readFixedLength(uint32_t n) { return m_bitstream->readBits(n); }
    uint32_t readFlag() { return m_bitstream->readBits(1); }
    // Codes with 32 or more leading zero bits, or cut short by the end of the
    // payload, give 0xFFFFFFFF.
    uint32_t readUnsignedExpGolomb();
    int32_t readSignedExpGolomb();
    void readTrailingBits();
    bool moreRbspData();

protected:
    TComInputBitstream* m_bitstream = nullptr;
};
