/*
 * Opens a subcommand's input as a binary input stream from one of three sources. Standard input is
 * read whole into memory. A container has its HEVC stream extracted into a memory stream. Any
 * other file is opened directly with std::ifstream. Every failure prints one "zentrave-cli:" line
 * on standard error and returns null, while an extraction warning is printed but the stream is
 * still returned.
 */
#include "InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "demux/HevcExtraction.h"

namespace {

std::unique_ptr<std::istream> extractedStream(const HevcExtraction& extraction)
{
    if (!extraction.ok()) {
        fprintf(stderr, "zentrave-cli: %s\n", extraction.error.c_str());
        return nullptr;
    }
    if (!extraction.warning.empty())
        fprintf(stderr, "zentrave-cli: %s\n", extraction.warning.c_str());
    // The extracted bytes are copied into the string stream, so the returned stream does not
    // depend on the extraction object outliving it.
    return std::make_unique<std::istringstream>(
        std::string(extraction.stream.begin(), extraction.stream.end()), std::ios::in | std::ios::binary);
}

std::unique_ptr<std::istream> readStandardInput()
{
    std::string bytes;
    char buffer[1 << 16];
    size_t n;
    // Reads 64 KiB chunks until fread returns 0; ferror then tells a read failure apart from the
    // end of the input.
    while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, n);
    if (ferror(stdin)) {
        fprintf(stderr, "zentrave-cli: cannot read the standard input: %s\n", strerror(errno));
        return nullptr;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
    // For standard input, container detection works on the bytes already read; a file is checked
    // by its path instead.
    if (looksLikeContainer(head, bytes.size()))
        return extractedStream(extractHevcFromMemory(std::vector<uint8_t>(head, head + bytes.size())));
    return std::make_unique<std::istringstream>(std::move(bytes), std::ios::in | std::ios::binary);
}

} // namespace

std::unique_ptr<std::istream> openInputFile(const std::string& path)
{
    if (path == "-")
        return readStandardInput();
    struct stat info;
    // stat runs first, so a missing path or a directory gets its own message before the file is
    // probed or opened.
    if (stat(path.c_str(), &info) != 0) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': %s\n", path.c_str(), strerror(errno));
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': is a directory\n", path.c_str());
        return nullptr;
    }
    if (fileLooksLikeContainer(path))
        return extractedStream(extractHevcFromFile(path));
    auto stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    if (!stream->is_open()) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': %s\n", path.c_str(), strerror(errno));
        return nullptr;
    }
    return stream;
}
