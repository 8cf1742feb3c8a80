#pragma once
// What one decoder has to tell: the records of the problems it found, located
// at the NAL unit, picture and CTU being decoded, and its log lines, which go
// to a sink the owner installs (without one they are dropped: the core never
// prints).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/DecodeRecord.h"

// Where a log line used to go: the notes and per-picture lines, or warnings.
enum class LogChannel : uint8_t { Note, Warning };
using LogSink = std::function<void(LogChannel, const std::string&)>;

class DecodeReport {
public:
    // Records beyond this are counted, not kept.
    static constexpr size_t kMaxRecords = 10000;

    void setLogSink(LogSink sink) { m_sink = std::move(sink); }
    // Called for every record as it is made (after it is kept).
    std::function<void(const DecodeRecord&)> onRecord;

    // printf-style log line, handed to the sink as it is.
    void log(LogChannel channel, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    // The location later records get.
    void enterNalUnit(int64_t byteOffset, int64_t nalIndex);
    void setPoc(int32_t poc)
    {
        m_location.pocKnown = true;
        m_location.poc = poc;
    }
    void clearPoc() { m_location.pocKnown = false; }
    void setCtu(int32_t ctuAddr) { m_location.ctuAddr = ctuAddr; }
    void clearCtu() { m_location.ctuAddr = -1; }

    void warning(const std::string& message) { add(Severity::Warning, message); }
    void error(const std::string& message) { add(Severity::Error, message); }
    void add(Severity severity, const std::string& message);
    // A record located by its maker.
    void add(DecodeRecord record);

    const std::vector<DecodeRecord>& records() const { return m_records; }
    size_t errorCount() const { return m_errors; }
    size_t warningCount() const { return m_warnings; }
    void clear();

private:
    LogSink m_sink;
    DecodeRecord m_location;
    std::vector<DecodeRecord> m_records;
    size_t m_errors = 0;
    size_t m_warnings = 0;
};
