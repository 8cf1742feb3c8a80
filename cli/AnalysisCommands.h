#pragma once
// The analysis subcommands: compare (decoded pictures against the source)
// and cus (the coding-unit table of one picture).

#include <string>

struct CompareOptions {
    std::string input;
    std::string source; // "-" is the standard input
    bool json = false;
    std::string size; // WxH of a raw source; from the stream when empty
    int chromaFormat = -1; // 400, 420, 422 or 444 as given; from the stream when unset
    int bitDepth = 0;
};
int runCompare(const CompareOptions& options);

struct CusOptions {
    std::string input;
    int poc = 0;
    bool json = false;
    bool csv = false;
};
int runCus(const CusOptions& options);
