#pragma once
// zentrave-cli check FILE [--verify] [--threads N]: decodes the whole stream and prints only
// its error records and a verdict.

#include <string>

struct CheckOptions {
    std::string input;
    bool verify = false; // check every picture against its hash SEI
    int threads = 0; // decoding threads; 0: one per processor core
};

// Exit status: 0 no errors, 1 errors found, 2 unreadable file.
int runCheck(const CheckOptions& options);
