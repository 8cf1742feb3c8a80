/*
 * Reads bits MSB-first from the payload and keeps the unread low bits of the last loaded byte as
 * held bits. readBits uses those first, then loads whole bytes, with zeros past the end. Peeking,
 * alignment and substream extraction all go through readBits, and bitsRead counts every requested
 * bit, including bits past the end.
 */
#include "dec/TComInputBitstream.h"

#include <algorithm>

uint32_t TComInputBitstream::readBits(uint32_t n)
{
    if (n == 0)
        return 0;
    n = std::min<uint32_t>(n, 32);
    m_bitsRead += n;

    if (n <= m_heldBitCount) {
        const uint32_t value = (uint32_t(m_heldBits) >> (m_heldBitCount - n)) & ((1u << n) - 1);
        m_heldBitCount -= n;
        return value;
    }

    const uint32_t m = n - m_heldBitCount;
    // Held bits become the top of the result, shifted up by the m bits still to load.
    uint32_t result = m_heldBitCount ? (uint32_t(m_heldBits) & ((1u << m_heldBitCount) - 1)) << m : 0;

    // Load 1 to 4 bytes; bytes beyond the payload read as zero.
    const uint32_t k = ((m - 1) >> 3) + 1;
    uint32_t word = 0;
    uint32_t loaded = 0;
    for (uint32_t i = 0; i < k; i++) {
        word <<= 8;
        if (m_readIndex < m_payload.size()) {
            word |= m_payload[m_readIndex++];
            loaded++;
        }
    }

    // h is the number of unread low bits left in the last loaded byte (0 to 7). For example, n 13
    // with 3 held bits gives m 10, k 2 and h 6.
    const uint32_t h = 8 * k - m;
    result |= word >> h;
    // Held bits only come from a byte that exists.
    m_heldBitCount = loaded == k ? h : 0;
    m_heldBits = uint8_t(word);
    return result;
}

uint32_t TComInputBitstream::peekBits(uint32_t n)
{
    const uint32_t readIndex = m_readIndex;
    const uint32_t heldBitCount = m_heldBitCount;
    const uint8_t heldBits = m_heldBits;
    const uint32_t value = readBits(n);
    m_readIndex = readIndex;
    m_heldBitCount = heldBitCount;
    m_heldBits = heldBits;
    return value;
}

uint32_t TComInputBitstream::skipToByteBoundary()
{
    uint32_t count = 0;
    while (bitsLeft() > 0 && bitsToByteBoundary() != 0) {
        readBits(1);
        count++;
    }
    return count;
}

uint32_t TComInputBitstream::readAlignment()
{
    readBits(1);
    const uint32_t k = bitsToByteBoundary();
    if (k)
        readBits(k);
    // The count is the bit read plus the bits up to the boundary.
    return k + 1;
}

TComInputBitstream* TComInputBitstream::takeSubstream(uint32_t numBits)
{
    auto* sub = new TComInputBitstream;
    const uint32_t wholeBytes = numBits / 8;
    sub->m_payload.reserve((uint64_t(numBits) + 7) / 8);

    // When byte-aligned, whole bytes are copied directly and zero-padded where the payload runs
    // short; otherwise each byte is assembled through readBits.
    if (m_heldBitCount == 0) {
        const uint32_t available = uint32_t(m_payload.size() - m_readIndex);
        const uint32_t copied = std::min(wholeBytes, available);
        sub->m_payload.insert(sub->m_payload.end(), m_payload.begin() + m_readIndex,
                              m_payload.begin() + m_readIndex + copied);
        m_readIndex += copied;
        sub->m_payload.resize(wholeBytes, 0);
    } else {
        for (uint32_t i = 0; i < wholeBytes; i++)
            sub->m_payload.push_back(uint8_t(readBits(8)));
    }
    const uint32_t rest = numBits % 8;
    if (rest)
        sub->m_payload.push_back(uint8_t(readBits(rest) << (8 - rest)));
    return sub;
}

void TComInputBitstream::rewind()
{
    m_readIndex = 0;
    m_heldBitCount = 0;
    m_heldBits = 0;
    m_bitsRead = 0;
}
