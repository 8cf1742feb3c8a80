/*
 * Ties the engine's raw byte pointers to the bitstream. xPointAtBitstream starts them at the
 * bitstream's byte position, and xSyncBitstream writes the consumed byte count back through
 * seekToByte, which only moves forward.
 */
#include "dec/TDecBinCABAC.h"

void TDecBinCABAC::xPointAtBitstream()
{
    if (!m_bitstream) {
        m_begin = m_cur = m_end = nullptr;
        return;
    }
    const std::vector<uint8_t>& bytes = m_bitstream->payload();
    m_begin = bytes.data();
    m_end = m_begin + bytes.size();
    const uint32_t position = m_bitstream->bytePosition();
    // A position past the payload points at the end, so readByte yields zeros.
    m_cur = position < bytes.size() ? m_begin + position : m_end;
}

void TDecBinCABAC::xSyncBitstream()
{
    if (m_bitstream && m_begin)
        m_bitstream->seekToByte(uint32_t(m_cur - m_begin));
}

void TDecBinCABAC::start()
{
    // The bitstream may have been read directly since (PCM samples).
    xPointAtBitstream();
    m_range = 510;
    m_bitsNeeded = -8;
    // Two bytes fill the 16-bit value, a 9-bit offset scaled by 2^7.
    m_value = readByte() << 8;
    m_value |= readByte();
}

void TDecBinCABAC::decodeTerminatingBin(uint32_t& bin)
{
    m_range -= 2;
    const uint32_t scaledRange = m_range << 7;
    if (m_value >= scaledRange) {
        bin = 1;
        xSyncBitstream();
        return;
    }
    bin = 0;
    // The range was at least 256, so after subtracting 2 one doubling suffices: 256 becomes 254,
    // then 508.
    if (scaledRange < (256u << 7)) {
        m_range = scaledRange >> 6;
        m_value <<= 1;
        if (++m_bitsNeeded == 0) {
            m_bitsNeeded = -8;
            m_value += readByte();
        }
    }
    xSyncBitstream();
}

void TDecBinCABAC::readPcmBits(int count, uint32_t& value)
{
    // The terminating bin before the samples has brought the bitstream's
    // position up to date.
    value = (count > 0 && m_bitstream) ? m_bitstream->readBits(uint32_t(count)) : 0;
}
