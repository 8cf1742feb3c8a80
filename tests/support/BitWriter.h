#pragma once
// Builds RBSP payloads bit by bit for test fixtures: fixed-length codes,
// Exp-Golomb codes and the trailing bits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dec/TComInputBitstream.h"

class BitWriter {
public:
    // The n low bits of value, most significant first (n <= 32).
    BitWriter& u(uint32_t value, int n);
    BitWriter& flag(bool value) { return u(value ? 1 : 0, 1); }
    BitWriter& ue(uint32_t value);
    BitWriter& se(int32_t value);
    // Stop bit and zero bits up to the byte boundary.
    BitWriter& trailingBits();
    // Zero bits up to the byte boundary.
    BitWriter& alignZero();

    size_t bitCount() const { return m_bitCount; }
    bool byteAligned() const { return m_bitCount % 8 == 0; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

    // A bit reader over the bytes written so far.
    TComInputBitstream bitstream() const;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bitCount = 0;
};

TComInputBitstream bitstreamOf(const std::vector<uint8_t>& bytes);
