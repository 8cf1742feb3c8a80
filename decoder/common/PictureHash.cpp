/*
 * Turns plane samples into bytes and computes the three picture hash kinds over them. planeHash
 * picks the method and the sample width. md5Of hashes a byte copy made by appendPlaneBytes, while
 * crcOf and checksumOf walk the samples directly in raster order.
 */
#include "common/PictureHash.h"

#include "common/MD5.h"

void appendPlaneBytes(std::vector<uint8_t>& out, const Pel* origin, int stride, int width, int height, bool wide)
{
    if (!origin || width <= 0 || height <= 0)
        return;
    size_t at = out.size();
    // Grows out once for the whole region and writes from the old end on. A 3 x 2 region of wide
    // samples adds 12 bytes.
    out.resize(at + size_t(width) * size_t(height) * (wide ? 2 : 1));
    uint8_t* dst = out.data() + at;
    for (int y = 0; y < height; y++) {
        const Pel* row = origin + ptrdiff_t(y) * stride;
        if (wide) {
            for (int x = 0; x < width; x++) {
                *dst++ = uint8_t(row[x] & 0xFF);
                *dst++ = uint8_t((uint16_t(row[x]) >> 8) & 0xFF);
            }
        } else {
            for (int x = 0; x < width; x++)
                *dst++ = uint8_t(row[x]);
        }
    }
}

namespace {

std::vector<uint8_t> md5Of(const Pel* origin, int stride, int width, int height, bool wide)
{
    std::vector<uint8_t> bytes;
    appendPlaneBytes(bytes, origin, stride, width, height, wide);
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    std::vector<uint8_t> digest(16);
    md5.finish(digest.data());
    return digest;
}

void crcByte(uint32_t& crc, uint32_t byte)
{
    for (int bit = 0; bit < 8; bit++) {
        const uint32_t msb = (crc >> 15) & 1;
        const uint32_t value = (byte >> (7 - bit)) & 1;
        // Shifts the next message bit, most significant first, into the low end of the 16-bit
        // register, and XORs in 0x1021 when the bit shifted out of the top was set.
        crc = (((crc << 1) + value) & 0xFFFF) ^ (msb * 0x1021);
    }
}

std::vector<uint8_t> crcOf(const Pel* origin, int stride, int width, int height, bool wide)
{
    uint32_t crc = 0xFFFF;
    for (int y = 0; y < height; y++) {
        const Pel* row = origin + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; x++) {
            crcByte(crc, uint16_t(row[x]) & 0xFF);
            if (wide)
                crcByte(crc, uint16_t(row[x]) >> 8);
        }
    }
    // Two zero bytes push the last 16 message bits through the register before the result is read,
    // high byte first.
    crcByte(crc, 0);
    crcByte(crc, 0);
    return { uint8_t(crc >> 8), uint8_t(crc & 0xFF) };
}

std::vector<uint8_t> checksumOf(const Pel* origin, int stride, int width, int height, bool wide)
{
    uint32_t sum = 0;
    for (int y = 0; y < height; y++) {
        const Pel* row = origin + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; x++) {
            // The position mask mixes both bytes of x and y. For x = 300 and y = 2 it is 44 ^ 2 ^
            // 1 ^ 0 = 47, which is XORed into each byte of that sample before the byte is added.
            const uint32_t mask = uint32_t((x & 0xFF) ^ (y & 0xFF) ^ (x >> 8) ^ (y >> 8));
            const uint32_t sample = uint16_t(row[x]);
            sum += (sample & 0xFF) ^ mask;
            if (wide)
                sum += (sample >> 8) ^ mask;
        }
    }
    // The 32-bit sum wraps on overflow and is returned most significant byte first.
    return { uint8_t(sum >> 24), uint8_t(sum >> 16), uint8_t(sum >> 8), uint8_t(sum) };
}

} // namespace

std::vector<uint8_t> planeHash(HashType method, const Pel* origin, int stride, int width, int height, int bitDepth)
{
    if (!origin || width <= 0 || height <= 0)
        return {};
    // Any bit depth above 8 switches every hash to two bytes per sample, low byte first.
    const bool wide = bitDepth > 8;
    switch (method) {
    case HASHTYPE_MD5:
        return md5Of(origin, stride, width, height, wide);
    case HASHTYPE_CRC:
        return crcOf(origin, stride, width, height, wide);
    case HASHTYPE_CHECKSUM:
        return checksumOf(origin, stride, width, height, wide);
    default:
        return {};
    }
}
