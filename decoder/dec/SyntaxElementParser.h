#pragma once
// Read operations for the fixed-length and Exp-Golomb coded syntax elements
// of parameter sets, slice segment headers and SEI messages. They record
// nothing; the parse routines of TDecCavlc do, with lastElementBits() for the
// position of what was just read.

#include <cstdint>

#include "common/SyntaxRecord.h"
#include "dec/TComInputBitstream.h"

class SyntaxElementParser {
public:
    virtual ~SyntaxElementParser() = default;

    void setBitstream(TComInputBitstream* bitstream) { m_bitstream = bitstream; }
    TComInputBitstream* bitstream() const { return m_bitstream; }

    uint32_t readFixedLength(uint32_t n)
    {
        xStartElement(SyntaxCoding::Fixed);
        return m_bitstream->readBits(n);
    }
    uint32_t readFlag() { return readFixedLength(1); }
    // Codes with 32 or more leading zero bits, or cut short by the end of the
    // payload, give 0xFFFFFFFF.
    uint32_t readUnsignedExpGolomb();
    int32_t readSignedExpGolomb();
    void readTrailingBits();
    bool moreRbspData();

    // Where the last element read lies in the unit's bytes as stored.
    SyntaxBits lastElementBits() const;

protected:
    void xStartElement(SyntaxCoding coding)
    {
        m_elementStart = xRbspPosition();
        m_elementCoding = coding;
    }
    // Bits consumed from the payload (held bits never reach a byte).
    uint32_t xRbspPosition() const
    {
        return 8 * m_bitstream->bytePosition() - m_bitstream->bitsToByteBoundary();
    }

    TComInputBitstream* m_bitstream = nullptr;
    uint32_t m_elementStart = 0; // RBSP bits read before the last element
    SyntaxCoding m_elementCoding = SyntaxCoding::None;
};
