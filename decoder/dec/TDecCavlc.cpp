/*
 * Wraps the base parser's fixed-length, flag and Exp-Golomb reads so that each value, with the bit
 * count the parser reports for that element, is appended to an optional syntax record. A null
 * record reads without recording. xBoundCount clamps a coded count to its bound and clears
 * m_withinModel, which parsePictureParameterSet resets and returns.
 */
#include "dec/TDecCavlc.h"

uint32_t TDecCavlc::xReadCode(uint32_t length, const std::string& name, SyntaxRecord* record)
{
    const uint32_t value = readFixedLength(length);
    if (record)
        record->append(name, value, lastElementBits());
    return value;
}

uint32_t TDecCavlc::xReadFlag(const std::string& name, SyntaxRecord* record)
{
    const uint32_t value = readFlag();
    if (record)
        record->append(name, value, lastElementBits());
    return value;
}

uint32_t TDecCavlc::xReadUvlc(const std::string& name, SyntaxRecord* record)
{
    const uint32_t value = readUnsignedExpGolomb();
    if (record)
        record->append(name, value, lastElementBits());
    return value;
}

int32_t TDecCavlc::xReadSvlc(const std::string& name, SyntaxRecord* record)
{
    const int32_t value = readSignedExpGolomb();
    // A negative value goes into the record as its unsigned 32-bit cast.
    if (record)
        record->append(name, uint32_t(value), lastElementBits());
    return value;
}

void TDecCavlc::xMarker(const std::string& name, SyntaxRecord* record)
{
    if (record)
        record->appendMarker(name);
}

uint32_t TDecCavlc::xBoundCount(uint64_t count, uint32_t bound)
{
    if (count > bound) {
        m_withinModel = false;
        return bound;
    }
    return uint32_t(count);
}
