#pragma once
// Reference arithmetic encoder for the tests: the textbook encoder with a
// 10-bit low register, outstanding-bit carry resolution and the flush that
// ends in a stop bit. It shares nothing with the decoder but the LPS range
// table.

#include <cstdint>
#include <vector>

#include "common/ContextTables.h"

namespace cabactest {

struct EncoderContext {
    int pStateIdx = 0;
    int valMps = 0;
    uint8_t stateByte() const { return uint8_t((pStateIdx << 1) | valMps); }
};

// Context state from an initValue, written out from the initialisation rule.
inline EncoderContext initialContext(int initValue, int sliceQp)
{
    const int qp = sliceQp < 0 ? 0 : sliceQp > 51 ? 51 : sliceQp;
    const int m = (initValue >> 4) * 5 - 45;
    const int n = ((initValue & 15) << 3) - 16;
    int pre = ((m * qp) >> 4) + n;
    pre = pre < 1 ? 1 : pre > 126 ? 126 : pre;
    EncoderContext ctx;
    ctx.valMps = pre <= 63 ? 0 : 1;
    ctx.pStateIdx = ctx.valMps ? pre - 64 : 63 - pre;
    return ctx;
}

class BitWriter {
public:
    void put(int bit)
    {
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= uint8_t(0x80 >> (m_count % 8));
        m_count++;
    }
    void put(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; i--)
            put(int((value >> i) & 1));
    }
    void alignWithZeros()
    {
        while (m_count % 8)
            put(0);
    }
    bool aligned() const { return m_count % 8 == 0; }
    uint64_t bitCount() const { return m_count; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_count = 0;
};

class CabacTestEncoder {
public:
    CabacTestEncoder() { init(); }

    void init()
    {
        m_low = 0;
        m_range = 510;
        m_firstBit = true;
        m_outstanding = 0;
    }

    void encodeBin(EncoderContext& ctx, int bin)
    {
        static const int transIdxLps[64] = {
            0, 0, 1, 2, 2, 4, 4, 5, 6, 7, 8, 9, 9, 11, 11, 12, 13, 13, 15, 15, 16, 16,
            18, 18, 19, 19, 21, 21, 22, 22, 23, 24, 24, 25, 26, 26, 27, 27, 28, 29, 29, 30,
            30, 30, 31, 32, 32, 33, 33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38,
            38, 63};
        const uint32_t lps = kCabacRangeTabLps[ctx.pStateIdx][(m_range >> 6) & 3];
        m_range -= lps;
        if (bin != ctx.valMps) {
            m_low += m_range;
            m_range = lps;
            if (ctx.pStateIdx == 0)
                ctx.valMps = 1 - ctx.valMps;
            ctx.pStateIdx = transIdxLps[ctx.pStateIdx];
        } else if (ctx.pStateIdx < 62) {
            ctx.pStateIdx++;
        }
        renormalise();
    }

    void encodeBypass(int bin)
    {
        m_low <<= 1;
        if (bin)
            m_low += m_range;
        if (m_low >= 1024) {
            putBit(1);
            m_low -= 1024;
        } else if (m_low < 512) {
            putBit(0);
        } else {
            m_low -= 512;
            m_outstanding++;
        }
    }

    void encodeBypassBins(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; i--)
            encodeBypass(int((value >> i) & 1));
    }

    void alignBypass() { m_range = 256; }

    // A terminating bin; 1 flushes the encoder, whose last written bit is the
    // stop bit. The caller then aligns (and restarts with init() if more
    // arithmetic-coded data follows).
    void encodeTerminate(int bin)
    {
        m_range -= 2;
        if (!bin) {
            renormalise();
            return;
        }
        m_low += m_range;
        m_range = 2;
        renormalise();
        putBit(int((m_low >> 9) & 1));
        m_out.put(((m_low >> 7) & 3) | 1, 2);
    }

    // Terminating bin 1, then the zero bits up to the byte boundary.
    void finishSegment()
    {
        encodeTerminate(1);
        m_out.alignWithZeros();
    }

    // Truncated unary: value ones, then a zero when value < cMax.
    void encodeTruncatedUnary(EncoderContext* first, int offset, uint32_t value, uint32_t cMax)
    {
        for (uint32_t i = 0; i < value && i < cMax; i++)
            encodeBin(i == 0 ? first[0] : first[offset], 1);
        if (value < cMax)
            encodeBin(value == 0 ? first[0] : first[offset], 0);
    }

    // k-th order Exp-Golomb in bypass bins.
    void encodeExpGolomb(uint32_t value, int k)
    {
        uint64_t absV = value;
        for (;;) {
            if (absV >= (uint64_t(1) << k)) {
                encodeBypass(1);
                absV -= uint64_t(1) << k;
                k++;
            } else {
                encodeBypass(0);
                while (k--)
                    encodeBypass(int((absV >> k) & 1));
                break;
            }
        }
    }

    BitWriter& writer() { return m_out; }
    const std::vector<uint8_t>& bytes() const { return m_out.bytes(); }

private:
    void renormalise()
    {
        while (m_range < 256) {
            if (m_low < 256) {
                putBit(0);
            } else if (m_low >= 512) {
                m_low -= 512;
                putBit(1);
            } else {
                m_low -= 256;
                m_outstanding++;
            }
            m_range <<= 1;
            m_low <<= 1;
        }
    }

    void putBit(int bit)
    {
        if (m_firstBit)
            m_firstBit = false;
        else
            m_out.put(bit);
        while (m_outstanding > 0) {
            m_out.put(1 - bit);
            m_outstanding--;
        }
    }

    BitWriter m_out;
    uint32_t m_low = 0;
    uint32_t m_range = 510;
    bool m_firstBit = true;
    int m_outstanding = 0;
};

} // namespace cabactest
