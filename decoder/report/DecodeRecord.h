#pragma once
// A problem found while decoding a stream, located as precisely as the
// decoder knows it, and its one-line text.

#include <cstdint>
#include <string>

enum class Severity : uint8_t { Warning, Error };

struct DecodeRecord {
    Severity severity = Severity::Error;
    int64_t byteOffset = -1; // the NAL unit's first header byte in the file; -1 unknown
    int64_t nalIndex = -1; // the NAL unit's index in file order; -1 unknown
    bool pocKnown = false;
    int32_t poc = 0;
    int32_t ctuAddr = -1; // raster address of the CTU inside slice data; -1 outside
    std::string message;

    bool isError() const { return severity == Severity::Error; }
};

// "error: offset 1234, NAL 5, POC 8, CTU 12: message"; unknown fields are left out.
std::string formatRecord(const DecodeRecord& record);
