#pragma once
// Runs zentrave-cli decode and reads back what it printed and wrote.

#include <string>
#include <vector>

struct DecodeRun {
    int status = -1;                   // exit status, -1 when killed by a signal
    std::vector<std::string> md5s;     // one per output picture (--md5)
    std::vector<std::string> verdicts; // "verify" lines (--verify)
    std::string summary;               // the "# verified" line
    std::string errors;                // standard error
};

// Runs "zentrave-cli decode ARGS..." capturing both output streams.
DecodeRun runDecode(const std::vector<std::string>& args);

// MD5 of a file's bytes in hexadecimal, or "" when it cannot be read.
std::string fileMd5(const std::string& path);

// A Y4M file read back with frames of a known payload size.
struct Y4mFile {
    bool wellFormed = false; // header line, then "FRAME" + payload, to the end
    std::string header;
    int frames = 0;
    std::string payloadMd5;  // MD5 of all payloads, as a raw file would have
};
Y4mFile readY4m(const std::string& path, size_t frameBytes);
std::string readFile(const std::string& path);

// A path for a scratch file of this test program.
std::string scratchPath(const std::string& name);
