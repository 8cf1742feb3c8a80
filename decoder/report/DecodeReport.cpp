#include "report/DecodeReport.h"

#include <cstdarg>
#include <cstdio>

void DecodeReport::log(LogChannel channel, const char* format, ...)
{
    if (!m_sink)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_sink(channel, buffer);
}

void DecodeReport::enterNalUnit(int64_t byteOffset, int64_t nalIndex)
{
    m_location.byteOffset = byteOffset;
    m_location.nalIndex = nalIndex;
    m_location.ctuAddr = -1;
}

void DecodeReport::add(Severity severity, const std::string& message)
{
    DecodeRecord record = m_location;
    record.severity = severity;
    record.message = message;
    add(std::move(record));
}

void DecodeReport::add(DecodeRecord record)
{
    if (record.isError())
        m_errors++;
    else
        m_warnings++;
    if (m_records.size() >= kMaxRecords)
        return;
    m_records.push_back(std::move(record));
    if (onRecord)
        onRecord(m_records.back());
}

void DecodeReport::clear()
{
    m_records.clear();
    m_errors = 0;
    m_warnings = 0;
    m_location = DecodeRecord();
}
