/*
 * Writes bits most significant first into a byte vector, starting a new zero byte each time the
 * bit count reaches a byte boundary; the Exp-Golomb, signed and trailing-bit writers all go
 * through u, and bitstream hands the bytes written so far to a reader.
 */
#include "support/BitWriter.h"

BitWriter& BitWriter::u(uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; i--) {
        if (m_bitCount % 8 == 0)
            m_bytes.push_back(0);
        if ((value >> i) & 1)
            m_bytes.back() |= uint8_t(0x80 >> (m_bitCount % 8));
        m_bitCount++;
    }
    return *this;
}

BitWriter& BitWriter::ue(uint32_t value)
{
    // ue writes code = value + 1 as length zero bits and then code in length + 1 bits, where
    // length is the index of code's top bit; value 3 gives code 4 (binary 100), length 2, so
    // 00100.
    const uint64_t code = uint64_t(value) + 1;
    int length = 0;
    while ((code >> length) > 1)
        length++;
    u(0, length);
    // code has length + 1 significant bits; write them in two parts if long.
    if (length + 1 > 32) {
        u(uint32_t(code >> 32), length + 1 - 32);
        u(uint32_t(code), 32);
    } else {
        u(uint32_t(code), length + 1);
    }
    return *this;
}

BitWriter& BitWriter::se(int32_t value)
{
    const int64_t v = value;
    // Positive values map to odd codes and the rest to even ones, 2 to 3 and -2 to 4; the
    // arithmetic is 64-bit so 2 * v - 1 cannot overflow for large positive values.
    return ue(uint32_t(v > 0 ? 2 * v - 1 : -2 * v));
}

BitWriter& BitWriter::trailingBits()
{
    flag(true);
    return alignZero();
}

BitWriter& BitWriter::alignZero()
{
    while (m_bitCount % 8 != 0)
        flag(false);
    return *this;
}

TComInputBitstream BitWriter::bitstream() const { return bitstreamOf(m_bytes); }

TComInputBitstream bitstreamOf(const std::vector<uint8_t>& bytes)
{
    TComInputBitstream bitstream;
    bitstream.payload() = bytes;
    return bitstream;
}
