#pragma once
// The stream-analysis subcommands (nals --json, sizes, hrd, summary): each an
// options struct, its parse from the arguments after the command name, and a
// run function.

#include <string>

#include "Commands.h"

class StreamScanner;

// Scans FILE or "-" (standard input) or a container's extracted stream;
// false, with a one-line message, when it cannot be read.
bool scanInput(const std::string& input, StreamScanner& scanner);

struct NalsJsonOptions {
    std::string file;
};
int runNalsJson(const NalsJsonOptions& options);

struct SizesOptions {
    std::string file;
    bool json = false;
};
int runSizes(const SizesOptions& options);

struct HrdOptions {
    std::string file;
    bool json = false;
    double bitrate = 0; // bits per second; with cpbSize, a leaky bucket instead of the stream's HRD
    double cpbSize = 0; // bits
    double frameRate = 0; // 0: from the stream
};
int runHrd(const HrdOptions& options);

struct SummaryOptions {
    std::string file;
    bool json = false;
};
int runSummary(const SummaryOptions& options);
