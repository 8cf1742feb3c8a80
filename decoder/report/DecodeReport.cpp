/*
 * Collects a decoder's records and log lines. Records take the location set by enterNalUnit and
 * the setters. They are counted, kept up to kMaxRecords, and each kept one goes to onRecord. While
 * held, records and log lines queue in order in m_heldEntries until releaseHeld passes them on
 * through the same paths as new ones.
 */
#include "report/DecodeReport.h"

#include <cstdarg>
#include <cstdio>

void DecodeReport::log(LogChannel channel, const char* format, ...)
{
    // Without a sink a line is dropped at once and is never held, so installing a sink later does
    // not bring it back.
    if (!m_sink)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (m_held) {
        HeldEntry entry;
        entry.isLog = true;
        entry.channel = channel;
        entry.record.message = buffer;
        m_heldEntries.push_back(std::move(entry));
        return;
    }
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
    if (m_held) {
        HeldEntry entry;
        entry.record = std::move(record);
        m_heldEntries.push_back(std::move(entry));
        return;
    }
    xEmit(std::move(record));
}

void DecodeReport::releaseHeld(size_t count)
{
    for (size_t i = 0; i < count && !m_heldEntries.empty(); i++) {
        HeldEntry entry = std::move(m_heldEntries.front());
        m_heldEntries.pop_front();
        // A held log line released after the sink was removed is dropped.
        if (!entry.isLog)
            xEmit(std::move(entry.record));
        else if (m_sink)
            m_sink(entry.channel, entry.record.message);
    }
}

void DecodeReport::xEmit(DecodeRecord record)
{
    if (record.isError())
        m_errors++;
    else
        m_warnings++;
    // Records past the cap are still counted, so errorCount plus warningCount can exceed
    // records().size().
    if (m_records.size() >= kMaxRecords)
        return;
    m_records.push_back(std::move(record));
    if (onRecord)
        onRecord(m_records.back());
}

void DecodeReport::clear()
{
    m_records.clear();
    m_heldEntries.clear();
    m_held = false;
    m_errors = 0;
    m_warnings = 0;
    m_location = DecodeRecord();
}
