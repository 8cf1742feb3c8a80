/*
 * Feeds decoded output pictures to a SourceReader that is opened on the first picture, and scores
 * each one against the source picture at the same output index. add copies a TComPic into a reused
 * YuvFrame and passes it to addFrame. addFrame opens the source if needed, reads picture i and
 * stores its index, POC, hash and metrics. Once m_stopped or m_cancelled is set, later calls only
 * count, so m_outputs keeps the full output count that finish compares with the pictures measured.
 * averages pools the stored per-picture errors.
 */
#include "compare/SourceComparison.h"

#include <cmath>

#include "common/TComPic.h"

namespace {

// Gives text such as 1920x1080 4:2:0 10-bit, which appears on both sides of the mismatch message.
std::string describe(int width, int height, int chromaFormat, int bitDepth)
{
    return std::to_string(width) + "x" + std::to_string(height) + " " + chromaFormatName(chromaFormat) + " "
        + std::to_string(bitDepth) + "-bit";
}

} // namespace

SourceFormat resolveRawFormat(const SourceFormat& given, const YuvFrame& decoded)
{
    SourceFormat f = given;
    // A raw source with no size, such as 0x0, takes the stream's whole geometry; a Y4M source
    // ignores these fields because open reads its format from the header.
    if (f.width <= 0 || f.height <= 0) {
        f.width = decoded.width;
        f.height = decoded.height;
    }
    if (f.chromaFormat < 0)
        f.chromaFormat = decoded.chromaFormat;
    if (f.bitDepth <= 0)
        f.bitDepth = decoded.bitDepth;
    return f;
}

SourceComparison::SourceComparison(std::string sourcePath, SourceFormat rawFormat)
    : m_path(std::move(sourcePath))
    , m_rawFormat(rawFormat)
{
}

SourceComparison::~SourceComparison() = default;

bool SourceComparison::openSource(const YuvFrame& decoded)
{
    std::string error;
    m_reader = SourceReader::open(m_path, resolveRawFormat(m_rawFormat, decoded), error);
    if (!m_reader) {
        m_message = error;
        return false;
    }
    m_format = m_reader->format();
    // A Y4M header that disagrees with the stream is caught only here, since its format never
    // passes through resolveRawFormat.
    if (m_format.width != decoded.width || m_format.height != decoded.height
        || m_format.chromaFormat != decoded.chromaFormat || m_format.bitDepth != decoded.bitDepth) {
        m_message = "the source is "
            + describe(m_format.width, m_format.height, m_format.chromaFormat, m_format.bitDepth)
            + ", the stream's pictures are "
            + describe(decoded.width, decoded.height, decoded.chromaFormat, decoded.bitDepth);
        return false;
    }
    return true;
}

bool SourceComparison::add(const TComPic& picture)
{
    // Calls are still counted after a stop, so outputCount and finish's short-source note see
    // every output picture.
    if (m_stopped || m_cancelled) {
        m_outputs++;
        return false;
    }
    // A picture without a reconstruction is counted and skipped without stopping the comparison;
    // the source picture at its index is never read, because the next call takes the next index.
    if (!copyDecodedPicture(picture, m_decoded)) {
        m_outputs++;
        return true;
    }
    return addFrame(m_decoded, picture.poc());
}

bool SourceComparison::addFrame(const YuvFrame& decoded, int poc)
{
    // The index is taken before any early return, so output i always pairs with source picture i,
    // even after skipped pictures.
    const int64_t index = m_outputs++;
    if (m_stopped || m_cancelled)
        return false;
    if (!m_reader && !openSource(decoded)) {
        m_failed = m_stopped = true;
        return false;
    }
    // A failed read with an empty error is a clean end of source, which finish reports as a short
    // source. With an error the stop is a failure, so m_sourceEnded is cleared and finish keeps
    // that message.
    if (!m_reader->read(index, m_source)) {
        m_stopped = m_sourceEnded = true;
        if (!m_reader->error().empty()) {
            m_message = m_reader->error();
            m_sourceEnded = false;
        }
        return false;
    }
    m_bitDepth = decoded.bitDepth;
    m_pictures.push_back(
        ComparedPicture { index, poc, frameHash(decoded), measurePicture(decoded, m_source) });
    return true;
}

void SourceComparison::finish()
{
    // This applies only after a clean end of source with outputs left over: 50 source pictures and
    // 60 outputs give "compared the first 50".
    if (m_sourceEnded && m_outputs > int64_t(m_pictures.size()))
        m_message = "the source has " + std::to_string(m_pictures.size()) + " pictures, the stream outputs "
            + std::to_string(m_outputs) + ": compared the first " + std::to_string(m_pictures.size());
}

PictureMetrics SourceComparison::averages() const
{
    PictureMetrics a;
    if (m_pictures.empty())
        return a;
    a.planes = m_pictures.front().metrics.planes;
    for (const ComparedPicture& p : m_pictures) {
        for (int c = 0; c < a.planes; c++)
            a.mse[c] += p.metrics.mse[c];
        a.ssim += p.metrics.ssim;
    }
    // MSE is averaged before conversion, so one equal picture does not make the average infinite:
    // MSE 4 and 0 average to 2, a finite PSNR. The bit depth used is the last measured picture's.
    const double n = double(m_pictures.size());
    for (int c = 0; c < a.planes; c++) {
        a.mse[c] /= n;
        a.psnr[c] = psnrFromMse(a.mse[c], m_bitDepth);
    }
    a.ssim /= n;
    return a;
}
