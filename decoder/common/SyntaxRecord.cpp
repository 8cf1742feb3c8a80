#include "common/SyntaxRecord.h"

#include <cstdio>

std::string formatName(const char* format, int index)
{
    char text[256];
    snprintf(text, sizeof text, format, index);
    return text;
}

std::string formatName(const char* format, int index1, int index2)
{
    char text[256];
    snprintf(text, sizeof text, format, index1, index2);
    return text;
}

uint32_t rbspToEscapedBit(uint32_t rbspBit, const std::vector<uint32_t>& epbPositions)
{
    // RBSP byte r sits at escaped byte r + k, k the count of removed bytes before it.
    const uint32_t rbspByte = rbspBit / 8;
    uint32_t skipped = 0;
    for (uint32_t position : epbPositions) {
        if (position > rbspByte + skipped)
            break;
        skipped++;
    }
    return rbspBit + 8 * skipped;
}
