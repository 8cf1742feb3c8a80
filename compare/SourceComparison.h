#pragma once
// Compares the decoded pictures, in output order, with the pictures of the
// source in file order: output picture i against source picture i. The source
// opens at the first picture, so a raw source takes whatever the caller left
// unset (0 size, -1 chroma format, 0 bit depth) from the stream. A source of
// another size, format or bit depth stops the comparison; a source with fewer
// pictures compares what it has. message() says what went wrong.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compare/FrameMetrics.h"
#include "compare/SourceReader.h"

class TComPic;

struct ComparedPicture {
    int64_t outputIndex = 0;
    int poc = 0;
    uint64_t hash = 0; // frameHash of the decoded picture
    PictureMetrics metrics;
};

// Unset fields of `given` taken from the decoded picture.
SourceFormat resolveRawFormat(const SourceFormat& given, const YuvFrame& decoded);

class SourceComparison {
public:
    SourceComparison(std::string sourcePath, SourceFormat rawFormat);
    ~SourceComparison();

    // Measures one output picture; false once the comparison has stopped.
    bool add(const TComPic& picture);
    bool addFrame(const YuvFrame& decoded, int poc);
    // Stops at the next picture (another thread may call it).
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    // Call after the last output picture: notes a short source.
    void finish();

    const std::vector<ComparedPicture>& pictures() const { return m_pictures; }
    // PSNR of the mean squared error over the compared pictures (infinite only
    // when every one is equal) and the mean SSIM.
    PictureMetrics averages() const;
    // Empty while everything compared.
    const std::string& message() const { return m_message; }
    // True when the source could not be opened or does not match the stream.
    bool failed() const { return m_failed; }
    int64_t outputCount() const { return m_outputs; }
    const SourceFormat& sourceFormat() const { return m_format; }

private:
    bool openSource(const YuvFrame& decoded);

    std::string m_path;
    SourceFormat m_rawFormat;
    SourceFormat m_format;
    std::unique_ptr<SourceReader> m_reader;
    YuvFrame m_decoded, m_source;
    std::vector<ComparedPicture> m_pictures;
    std::string m_message;
    bool m_failed = false;
    bool m_stopped = false;
    std::atomic<bool> m_cancelled { false };
    bool m_sourceEnded = false;
    int64_t m_outputs = 0;
    int m_bitDepth = 8;
};
