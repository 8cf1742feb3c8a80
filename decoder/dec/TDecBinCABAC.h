#pragma once
// Binary arithmetic decoding engine of the slice data, inline. The value
// register holds the offset scaled by 2^7 plus up to 7 look-ahead bits and is
// refilled a whole byte at a time straight from the payload through a pointer
// and an end pointer (bytes past the end read as zero). The bitstream's byte
// position is brought up to date where others read it: at terminating bins,
// at finish and before PCM samples.

#include <cstdint>

#include "common/CabacContext.h"
#include "common/ContextTables.h"
#include "dec/TComInputBitstream.h"

// The engine's registers and its read pointer: a value type, so that a hot
// parser can take a copy in locals (kept in registers even across context
// stores) and put it back when done.
class CabacReader {
public:
    void decodeRegularBin(uint32_t& bin, CabacContext& context)
    {
        const uint32_t state = context.state;
        const uint32_t lps = kCabacRangeTabLps[state >> 1][(m_range >> 6) - 4];
        m_range -= lps;
        const uint32_t scaledRange = m_range << 7;

        if (m_value < scaledRange) {
            bin = state & 1;
            context.state = kCabacNextState[128 + state];
            if (scaledRange < (256u << 7)) {
                m_range = scaledRange >> 6;
                m_value <<= 1;
                if (++m_bitsNeeded == 0) {
                    m_bitsNeeded = -8;
                    m_value += readByte();
                }
            }
            return;
        }

        const uint32_t shift = kCabacRenormTable[lps >> 3];
        m_value = (m_value - scaledRange) << shift;
        m_range = lps << shift;
        bin = 1 - (state & 1);
        context.state = kCabacNextState[state];
        m_bitsNeeded += int32_t(shift);
        if (m_bitsNeeded >= 0) {
            m_value += readByte() << m_bitsNeeded;
            m_bitsNeeded -= 8;
        }
    }
    uint32_t decodeBin(CabacContext& context)
    {
        uint32_t bin;
        decodeRegularBin(bin, context);
        return bin;
    }

    void decodeBypassBin(uint32_t& bin)
    {
        if (m_range == 256) {
            bin = decodeAlignedBins(1);
            return;
        }
        m_value <<= 1;
        if (++m_bitsNeeded >= 0) {
            m_bitsNeeded = -8;
            m_value += readByte();
        }
        const uint32_t scaledRange = m_range << 7;
        if (m_value >= scaledRange) {
            bin = 1;
            m_value -= scaledRange;
        } else {
            bin = 0;
        }
    }
    uint32_t decodeBypassBin()
    {
        uint32_t bin;
        decodeBypassBin(bin);
        return bin;
    }
    // count (0..32) bins, the first one most significant.
    void decodeBypassBins(uint32_t& value, int count);
    uint32_t decodeBypassBins(int count)
    {
        uint32_t bins;
        decodeBypassBins(bins, count);
        return bins;
    }
    void alignBypass() { m_range = 256; }
    uint32_t range() const { return m_range; }
    // The offset lies below the range (always so between bins of valid data).
    bool offsetBelowRange() const { return m_value < (m_range << 7); }

protected:
    // Next payload byte; 0 once the payload is exhausted.
    uint32_t readByte() { return m_cur < m_end ? *m_cur++ : 0; }
    // Bypass bins taken straight from the value register while range is 256.
    uint32_t decodeAlignedBins(int count);

    const uint8_t* m_cur = nullptr;
    const uint8_t* m_end = nullptr;
    uint32_t m_range = 510;
    uint32_t m_value = 0;
    int32_t m_bitsNeeded = -8;
};

inline uint32_t CabacReader::decodeAlignedBins(int count)
{
    uint32_t bins = 0;
    while (count > 0) {
        const int chunk = count < 8 ? count : 8;
        bins = (bins << chunk) | ((m_value >> (15 - chunk)) & ((1u << chunk) - 1));
        m_value = (m_value << chunk) & 0x7FFF;
        m_bitsNeeded += chunk;
        if (m_bitsNeeded >= 0) {
            m_value += readByte() << m_bitsNeeded;
            m_bitsNeeded -= 8;
        }
        count -= chunk;
    }
    return bins;
}

inline void CabacReader::decodeBypassBins(uint32_t& value, int count)
{
    if (count > 32)
        count = 32;
    if (m_range == 256) {
        value = decodeAlignedBins(count);
        return;
    }

    uint32_t bins = 0;
    while (count > 8) {
        m_value = (m_value << 8) + (readByte() << (8 + m_bitsNeeded));
        uint32_t scaledRange = m_range << 15;
        for (int i = 0; i < 8; i++) {
            bins <<= 1;
            scaledRange >>= 1;
            if (m_value >= scaledRange) {
                bins |= 1;
                m_value -= scaledRange;
            }
        }
        count -= 8;
    }

    if (count > 0) {
        m_bitsNeeded += count;
        m_value <<= count;
        if (m_bitsNeeded >= 0) {
            m_value += readByte() << m_bitsNeeded;
            m_bitsNeeded -= 8;
        }
        uint32_t scaledRange = m_range << (count + 7);
        for (int i = 0; i < count; i++) {
            bins <<= 1;
            scaledRange >>= 1;
            if (m_value >= scaledRange) {
                bins |= 1;
                m_value -= scaledRange;
            }
        }
    }
    value = bins;
}

class TDecBinCABAC : public CabacReader {
public:
    // Reading continues at the bitstream's byte position (a bitstream already
    // attached keeps the engine's own position).
    void attachBitstream(TComInputBitstream* bitstream)
    {
        if (bitstream == m_bitstream)
            return;
        m_bitstream = bitstream;
        xPointAtBitstream();
    }
    void detachBitstream()
    {
        m_bitstream = nullptr;
        m_cur = m_end = nullptr;
    }
    void start();
    void finish() { xSyncBitstream(); }

    // Registers and read pointer as a copy, and back from one taken from this engine.
    CabacReader reader() const { return *this; }
    void resume(const CabacReader& reader) { static_cast<CabacReader&>(*this) = reader; }

    void decodeTerminatingBin(uint32_t& bin);
    void readPcmBits(int count, uint32_t& value);
    void copyState(const TDecBinCABAC& other)
    {
        m_range = other.m_range;
        m_value = other.m_value;
        m_bitsNeeded = other.m_bitsNeeded;
    }

    TComInputBitstream* bitstream() const { return m_bitstream; }
    // Bits taken from the substream: bytes read less the look-ahead held in
    // the value register (bit accounting).
    int64_t bitsRead() const { return int64_t(m_cur - m_begin) * 8 + m_bitsNeeded + 1; }

private:
    void xPointAtBitstream();
    // The bitstream's byte position to the bytes the engine has consumed.
    void xSyncBitstream();

    TComInputBitstream* m_bitstream = nullptr;
    const uint8_t* m_begin = nullptr;
};
