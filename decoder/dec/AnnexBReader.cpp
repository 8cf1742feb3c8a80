#include "dec/AnnexBReader.h"

bool AnnexBReader::streamByte(uint8_t& byte)
{
    // Straight from the stream buffer: one call per byte, no system call.
    std::streambuf* buffer = m_stream.rdbuf();
    const int c = (m_stream.good() && buffer) ? buffer->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
        m_stream.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    byte = uint8_t(c);
    return true;
}

bool AnnexBReader::endsWithin(uint32_t n)
{
    while (m_lookAheadCount < n) {
        uint8_t byte;
        if (!streamByte(byte))
            return true;
        m_lookAheadBytes = (m_lookAheadBytes << 8) | byte;
        m_lookAheadCount++;
    }
    return false;
}

uint32_t AnnexBReader::peek(uint32_t n)
{
    endsWithin(n);
    if (m_lookAheadCount < n)
        return m_lookAheadBytes << (8 * (n - m_lookAheadCount));
    return m_lookAheadBytes >> (8 * (m_lookAheadCount - n));
}

bool AnnexBReader::takeByte(uint8_t& byte)
{
    if (m_lookAheadCount == 0)
        return streamByte(byte);
    m_lookAheadCount--;
    const uint32_t shift = 8 * m_lookAheadCount;
    byte = uint8_t(m_lookAheadBytes >> shift);
    m_lookAheadBytes &= ~(0xFFu << shift);
    return true;
}

bool AnnexBReader::takeBytes(uint32_t n)
{
    uint8_t byte;
    for (uint32_t i = 0; i < n; i++)
        if (!takeByte(byte))
            return false;
    return true;
}

// True when the next bytes are a three- or four-byte start code.
bool AnnexBReader::startCodeAhead()
{
    return (!endsWithin(3) && peek(3) == 0x000001) || (!endsWithin(4) && peek(4) == 0x00000001);
}

bool AnnexBReader::nextNalUnit(std::vector<uint8_t>& payload, ByteStreamStats& stats)
{
    uint8_t byte;
    bool ended = false;
    [&] {
        while (!startCodeAhead()) {
            if (!takeByte(byte)) { ended = true; return; }
            stats.leadingZeroBytes++;
        }
        if (peek(3) != 0x000001) {
            if (!takeByte(byte)) { ended = true; return; }
            stats.zeroBytes++;
        }
        if (!takeBytes(3)) { ended = true; return; }
        stats.startCodeBytes += 3;

        while (endsWithin(3) || peek(3) > 2) {
            if (!takeByte(byte)) { ended = true; return; }
            payload.push_back(byte);
        }
        while (!startCodeAhead()) {
            if (!takeByte(byte)) { ended = true; return; }
            stats.trailingZeroBytes++;
        }
    }();
    stats.payloadBytes = uint32_t(payload.size());
    return ended;
}
