#include "dec/TDecBinCABAC.h"

#include "common/ContextTables.h"

uint32_t TDecBinCABAC::readByte()
{
    if (!m_bitstream)
        return 0;
    const std::vector<uint8_t>& bytes = m_bitstream->payload();
    const uint32_t position = m_bitstream->bytePosition();
    if (position >= bytes.size())
        return 0;
    const uint32_t byte = bytes[position];
    m_bitstream->readBits(8); // advances the byte position by one
    return byte;
}

void TDecBinCABAC::start()
{
    m_range = 510;
    m_bitsNeeded = -8;
    m_value = readByte() << 8;
    m_value |= readByte();
}

void TDecBinCABAC::decodeRegularBin(uint32_t& bin, CabacContext& context)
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

uint32_t TDecBinCABAC::decodeAlignedBins(int count)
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

void TDecBinCABAC::decodeBypassBin(uint32_t& bin)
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

void TDecBinCABAC::decodeBypassBins(uint32_t& value, int count)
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

void TDecBinCABAC::decodeTerminatingBin(uint32_t& bin)
{
    m_range -= 2;
    const uint32_t scaledRange = m_range << 7;
    if (m_value >= scaledRange) {
        bin = 1;
        return;
    }
    bin = 0;
    if (scaledRange < (256u << 7)) {
        m_range = scaledRange >> 6;
        m_value <<= 1;
        if (++m_bitsNeeded == 0) {
            m_bitsNeeded = -8;
            m_value += readByte();
        }
    }
}

void TDecBinCABAC::readPcmBits(int count, uint32_t& value)
{
    value = (count > 0 && m_bitstream) ? m_bitstream->readBits(uint32_t(count)) : 0;
}

void TDecBinCABAC::copyState(const TDecBinIf& other)
{
    const TDecBinCABAC* source = other.cabac();
    m_range = source->m_range;
    m_value = source->m_value;
    m_bitsNeeded = source->m_bitsNeeded;
}
