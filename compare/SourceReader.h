#pragma once
// Reads the uncompressed source of a stream picture by picture: Y4M (its
// header gives size, chroma format and bit depth; C420p10 style tags for more
// than 8 bits) or raw planar YUV in a format the caller gives. Samples above
// 8 bits are 16-bit little-endian in both. A file can be read at any picture
// (a Y4M file whose FRAME lines carry parameters only in order); standard
// input ("-") only in order.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "compare/YuvFrame.h"

struct SourceFormat {
    int width = 0;
    int height = 0;
    int chromaFormat = 1;
    int bitDepth = 8;
};

class SourceReader {
public:
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // A Y4M file when the path ends in .y4m or the data starts with its
    // signature, raw YUV in rawFormat otherwise. Null with the reason in error.
    static std::unique_ptr<SourceReader> open(
        const std::string& path, const SourceFormat& rawFormat, std::string& error);

    const SourceFormat& format() const { return m_format; }
    bool isY4m() const { return m_y4m; }
    // Number of whole pictures in a file; -1 for standard input.
    int64_t pictureCount() const { return m_count; }
    // Picture index (0 first). False at the end or on a malformed frame
    // (error() says which); a pipe can only go forward.
    bool read(int64_t index, YuvFrame& frame);
    const std::string& error() const { return m_error; }

private:
    SourceReader() = default;
    bool parseY4mHeader(std::string& error);
    size_t frameBytes() const;

    FILE* m_file = nullptr;
    bool m_ownsFile = false;
    bool m_y4m = false;
    bool m_seekable = false;
    SourceFormat m_format;
    int64_t m_dataStart = 0; // first frame
    int64_t m_count = -1;
    int64_t m_next = 0; // index the file position is at
    std::string m_pending; // bytes read while sniffing standard input
    std::string m_error;
};
