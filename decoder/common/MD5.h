#pragma once
// MD5 message digest, for picture hashes and output checks.

#include <cstddef>
#include <cstdint>
#include <string>

class MD5 {
public:
    MD5() { reset(); }
    void reset();
    void update(const uint8_t* data, size_t length);
    // Pads, writes the 16 digest bytes and resets for the next message.
    void finish(uint8_t digest[16]);

    // Lower-case hexadecimal text of the digest of data.
    static std::string hexDigest(const uint8_t* data, size_t length);
    static std::string toHex(const uint8_t* bytes, size_t length);

private:
    void xTransform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_length = 0; // bytes
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};
