/*
 * Reads Exp-Golomb codes, RBSP trailing bits and the end-of-data test from the attached bit
 * reader. Each read first calls xStartElement, which stores the RBSP bit position and coding, so
 * lastElementBits can report that element afterwards. readSignedExpGolomb reuses the unsigned read
 * and then relabels its coding.
 */
#include "dec/SyntaxElementParser.h"

uint32_t SyntaxElementParser::readUnsignedExpGolomb()
{
    xStartElement(SyntaxCoding::UnsignedExpGolomb);
    uint32_t leadingZeros = 0;
    while (m_bitstream->readBits(1) == 0) {
        if (++leadingZeros == 32 || m_bitstream->bitsLeft() == 0)
            return 0xFFFFFFFFu;
    }
    if (leadingZeros == 0)
        return 0;
    const uint64_t suffix = m_bitstream->readBits(leadingZeros);
    // Example: 00101 has two leading zeros and suffix 1, so the value is 3 + 1 = 4.
    const uint64_t value = (uint64_t(1) << leadingZeros) - 1 + suffix;
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value);
}

int32_t SyntaxElementParser::readSignedExpGolomb()
{
    const uint64_t code = readUnsignedExpGolomb();
    m_elementCoding = SyntaxCoding::SignedExpGolomb;
    // Odd codes give positive values, so 1 gives 1, 2 gives -1 and 3 gives 2.
    const int64_t magnitude = int64_t((code + 1) >> 1);
    return int32_t((code & 1) ? magnitude : -magnitude);
}

void SyntaxElementParser::readTrailingBits()
{
    m_bitstream->readBits(1);
    while (m_bitstream->bitsToByteBoundary() != 0 && m_bitstream->bitsLeft() > 0)
        m_bitstream->readBits(1);
}

bool SyntaxElementParser::moreRbspData()
{
    uint32_t remaining = m_bitstream->bitsLeft();
    if (remaining > 8)
        return true;
    uint32_t bits = remaining ? m_bitstream->peekBits(remaining) : 0;
    // Stripping trailing zeros leaves the stop bit last, and data remains only if a bit comes
    // before it: 01100 keeps 3 bits (true), 10000 keeps 1 (false).
    while (remaining > 0 && (bits & 1) == 0) {
        bits >>= 1;
        remaining--;
    }
    return remaining >= 2;
}

SyntaxBits SyntaxElementParser::lastElementBits() const
{
    SyntaxBits bits;
    bits.offset = rbspToEscapedBit(m_elementStart, m_bitstream->epbPositions());
    bits.length = xRbspPosition() - m_elementStart;
    bits.coding = m_elementCoding;
    return bits;
}
