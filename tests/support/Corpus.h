#pragma once
// The stream corpus: MANIFEST.tsv rows, per-picture MD5 lists, and running
// zentrave-cli on a file.

#include <ostream>
#include <string>
#include <vector>

struct CorpusStream {
    std::string name; // file name, e.g. "ra_main.bin"
    std::string path; // full path
    int width = 0;
    int height = 0;
    int chroma = 0; // 400, 420, 422 or 444
    int bitDepth = 0;
    int frames = 0;
    std::string yuvMd5;
    std::string encoderArgs;

    // The value after "--option" in the encoder arguments, or fallback.
    int option(const std::string& name, int fallback) const;
    bool hasOption(const std::string& name) const;
};

// Failure lines of suites over the corpus name the stream.
void PrintTo(const CorpusStream& stream, std::ostream* out);

std::vector<CorpusStream> loadCorpus(const std::string& folder = ZENTRAVE_STREAMS);
std::vector<std::string> readPictureMd5s(const std::string& md5Path);
// The .bit files of a folder, sorted by name (none when it is absent).
std::vector<std::string> bitstreamNames(const std::string& folder);

struct CommandResult {
    int status = -1; // exit status, or -1 when killed by a signal
    std::string output; // standard output
};

// The lines of a command's output, without their line ends.
std::vector<std::string> lines(const std::string& text);

// Quotes text for a POSIX shell command line.
std::string shellQuote(const std::string& text);

// Runs a shell command line and reads its standard output.
CommandResult runShellCommand(const std::string& commandLine);

// Runs zentrave-cli with the given arguments (shell-quoted here).
CommandResult runCli(const std::vector<std::string>& args);
