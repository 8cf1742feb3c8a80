#pragma once
// The subcommands of zentrave-cli. Each runs from its options struct (filled
// by the command line, cli/main.cpp) and returns the process exit status:
// 0 success, 1 a failed check, 2 bad usage or an unreadable file.

#include <string>
#include <vector>

// Decoding threads for a requested count: 0 means one per processor core.
int decodingThreads(int requested);

// Which output pictures a decoding command reports: from the first one whose
// POC is start (every one when unset), at most frames of them (all when 0).
struct PictureRange {
    int start = 0;
    bool hasStart = false;
    int frames = 0;
};

struct NalsOptions {
    std::string input;
    bool json = false; // with the slice fields
};

struct SyntaxOptions {
    std::string input;
    bool json = false;
    bool slices = false;
    bool bits = false; // each row's bit offset and length in its unit
};

struct PicturesOptions {
    std::string input;
};

struct ParseOptions {
    std::string input;
};

struct DecodeOptions {
    std::string input;
    std::string output; // "-" is the standard output
    bool raw = false; // planar samples even where Y4M would be written
    bool md5 = false;
    bool verify = false;
    int threads = 0; // decoding threads; 0: one per processor core
    PictureRange range;
};

struct StatsOptions {
    std::string input;
    bool json = false;
    PictureRange range;
    std::string aggregate; // all, gop, type or tid: sums per group instead of per picture; empty: off
    int threads = 0; // decoding threads; 0: one per processor core
};

int runNals(const NalsOptions& options);
int runSyntax(const SyntaxOptions& options);
int runPictures(const PicturesOptions& options);
int runParse(const ParseOptions& options);
int runDecode(const DecodeOptions& options);
int runStats(const StatsOptions& options);
