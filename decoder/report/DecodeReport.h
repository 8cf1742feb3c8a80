#pragma once
// What one decoder has to tell: the records of the problems it found, located
// at the NAL unit, picture and CTU being decoded, and its log lines, which go
// to a sink the owner installs (without one they are dropped: the core never
// prints).

#include <cstddef>
#include <cstdint>
#include <deque>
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

    // The location as it stands, and back to one taken earlier.
    const DecodeRecord& location() const { return m_location; }
    void setLocation(const DecodeRecord& location) { m_location = location; }

    // While held, records and log lines are kept back in order (located as
    // they are made) until released; a picture decoded alongside later
    // units gives its own records first.
    void setHeld(bool held) { m_held = held; }
    bool held() const { return m_held; }
    size_t heldCount() const { return m_heldEntries.size(); }
    // Passes on the first count kept entries as if made now.
    void releaseHeld(size_t count);

    const std::vector<DecodeRecord>& records() const { return m_records; }
    size_t errorCount() const { return m_errors; }
    size_t warningCount() const { return m_warnings; }
    void clear();

private:
    struct HeldEntry {
        bool isLog = false;
        LogChannel channel = LogChannel::Note;
        DecodeRecord record; // the text of a log line in its message
    };
    void xEmit(DecodeRecord record);

    LogSink m_sink;
    bool m_held = false;
    std::deque<HeldEntry> m_heldEntries;
    DecodeRecord m_location;
    std::vector<DecodeRecord> m_records;
    size_t m_errors = 0;
    size_t m_warnings = 0;
};
