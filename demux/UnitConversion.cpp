/*
 * Turns hvcC parameter sets and length-prefixed samples into Annex B by copying each unit after a
 * four-byte start code, checking every length it reads against the bytes that remain.
 */
#include "UnitConversion.h"

namespace {

const uint8_t kStartCode[] = { 0, 0, 0, 1 };

void appendUnit(const uint8_t* unit, size_t size, std::vector<uint8_t>& out)
{
    out.insert(out.end(), kStartCode, kStartCode + 4);
    out.insert(out.end(), unit, unit + size);
}

} // namespace

int appendHvccParameterSets(const uint8_t* record, size_t size, std::vector<uint8_t>& out)
{
    // 22 bytes of configuration, then numOfArrays and the arrays.
    if (size < 23 || record[0] != 1)
        return 0;
    // The low two bits of byte 21 hold the prefix size minus one: 3 gives 4-byte prefixes, 0 gives
    // 1-byte prefixes, and 2 (3-byte prefixes) is refused.
    const int lengthSize = (record[21] & 3) + 1;
    if (lengthSize == 3)
        return 0;
    // Units gather in a scratch vector and reach out only after the whole record has parsed, so a
    // malformed record appends nothing.
    std::vector<uint8_t> units;
    size_t at = 23;
    for (int array = 0; array < record[22]; array++) {
        if (at + 3 > size)
            return 0;
        // Each array starts with one type byte and a 16-bit unit count; the type is not checked.
        const int count = (record[at + 1] << 8) | record[at + 2];
        at += 3;
        for (int i = 0; i < count; i++) {
            if (at + 2 > size)
                return 0;
            const size_t length = size_t(record[at] << 8) | record[at + 1];
            at += 2;
            if (at + length > size)
                return 0;
            appendUnit(record + at, length, units);
            at += length;
        }
    }
    out.insert(out.end(), units.begin(), units.end());
    return lengthSize;
}

bool appendLengthPrefixedUnits(const uint8_t* sample, size_t size, int lengthSize, std::vector<uint8_t>& out)
{
    size_t at = 0;
    while (at < size) {
        if (at + size_t(lengthSize) > size)
            return false;
        size_t length = 0;
        for (int i = 0; i < lengthSize; i++)
            length = (length << 8) | sample[at + i];
        at += size_t(lengthSize);
        // Checked against the bytes left rather than as at + length, so a large length from a
        // 4-byte prefix cannot wrap around.
        if (length > size - at)
            return false;
        appendUnit(sample + at, length, out);
        at += length;
    }
    return true;
}

bool startsWithStartCode(const uint8_t* data, size_t size)
{
    // Needs at least two zeros and then a 1: 00 00 01 and 00 00 00 01 both count, 00 01 does not,
    // and an all-zero buffer gives false.
    size_t zeros = 0;
    while (zeros < size && data[zeros] == 0)
        zeros++;
    return zeros >= 2 && zeros < size && data[zeros] == 1;
}
