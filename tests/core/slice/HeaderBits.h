#pragma once
// Writes slice segment header bits MSB first, for building test NAL units.

#include <cstdint>
#include <vector>

namespace slicetest {

class HeaderBits {
public:
    HeaderBits& u(uint32_t bits, uint64_t value)
    {
        for (uint32_t i = bits; i-- > 0;)
            bit((value >> i) & 1);
        return *this;
    }
    HeaderBits& flag(bool value) { return u(1, value ? 1 : 0); }
    HeaderBits& ue(uint64_t value)
    {
        const uint64_t code = value + 1;
        uint32_t length = 0;
        while ((code >> length) > 1)
            length++;
        u(length, 0);
        return u(length + 1, code);
    }
    HeaderBits& se(int64_t value) { return ue(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
    // byte_alignment(): a one bit, then zero bits up to the byte boundary.
    HeaderBits& align()
    {
        bit(1);
        while (m_bitCount % 8)
            bit(0);
        return *this;
    }
    HeaderBits& bytes(const std::vector<uint8_t>& data)
    {
        for (uint8_t byte : data)
            u(8, byte);
        return *this;
    }
    HeaderBits& append(const HeaderBits& other)
    {
        for (uint64_t i = 0; i < other.m_bitCount; i++)
            bit((other.m_bytes[i / 8] >> (7 - i % 8)) & 1);
        return *this;
    }
    const std::vector<uint8_t>& data() const { return m_bytes; }

private:
    void bit(uint32_t b)
    {
        if (m_bitCount % 8 == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= uint8_t(0x80 >> (m_bitCount % 8));
        m_bitCount++;
    }

    std::vector<uint8_t> m_bytes;
    uint64_t m_bitCount = 0;
};

// Inserts emulation prevention bytes: 0x03 after two zero bytes that are
// followed by a byte of 0..3.
inline std::vector<uint8_t> escape(const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t byte : rbsp) {
        if (zeros == 2 && byte <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace slicetest
