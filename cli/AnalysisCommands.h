#pragma once
// The analysis subcommands: compare (decoded pictures against the source)
// cus (the coding-unit table of one picture) and stage (one decoding stage
// of one picture as samples).

#include <string>

struct CompareOptions {
    std::string input;
    std::string source; // "-" is the standard input
    bool json = false;
    std::string size; // WxH of a raw source; from the stream when empty
    int chromaFormat = -1; // 400, 420, 422 or 444 as given; from the stream when unset
    int bitDepth = 0;
    int threads = 0; // decoding threads; 0: one per processor core
};
int runCompare(const CompareOptions& options);

struct CusOptions {
    std::string input;
    int poc = 0;
    bool json = false;
    bool csv = false;
};
int runCus(const CusOptions& options);

struct StageOptions {
    std::string input;
    int poc = 0;
    std::string stage;
    std::string minus; // none when empty
    int gain = 1;
    std::string output; // "-" is the standard output
};
// The stage names the command takes, for its help.
const char* stageNames();
int runStage(const StageOptions& options);
