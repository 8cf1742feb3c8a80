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
