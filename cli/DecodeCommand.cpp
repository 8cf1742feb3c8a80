// zentrave-cli decode FILE [-o OUT.yuv | OUT.y4m | -] [--md5] [--verify]: decodes
// the stream and writes its pictures in output order, cropped to the
// conformance window; prints one MD5 per output picture; checks every
// picture against its decoded picture hash SEI. --start and --frames pick a
// run of output pictures.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "ErrorOutput.h"
#include "InputFile.h"
#include "PictureHashCheck.h"
#include "PictureSelection.h"
#include "ResultStream.h"
#include "StreamDecoder.h"
#include "common/MD5.h"
#include "common/SEIMessages.h"
#include "dsp/DspContext.h"

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first so the offset given to compare cannot wrap below zero; "a.y4m"
    // ends with ".y4m", "y4m" does not.
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Output bytes of a picture: planar, cropped, 16-bit little-endian for every
// plane when either bit depth exceeds 8; luma only for 4:0:0.
struct PictureLayout {
    // Per component: cropped size and offset of the crop, both in that plane's own samples.
    int width[MAX_NUM_COMPONENT] = {};
    int height[MAX_NUM_COMPONENT] = {};
    int left[MAX_NUM_COMPONENT] = {};
    int top[MAX_NUM_COMPONENT] = {};
    int components = 1;
    bool wide = false;
    int bitDepth = 8;
    ChromaFormat format = CHROMA_420;
};

PictureLayout layoutOf(const TComPic& picture)
{
    const TComSPS& sps = picture.sps();
    const TComPicYuv& planes = *picture.reconstruction();
    const CroppingWindow& window = sps.conformanceWindow;
    PictureLayout layout;
    layout.format = planes.chromaFormat();
    layout.components = planes.validComponents();
    // The wider of the two bit depths decides for all planes: 8-bit luma with 10-bit chroma writes
    // every plane as 16-bit.
    layout.bitDepth = std::max(sps.bitDepths[0], sps.bitDepths[1]);
    layout.wide = layout.bitDepth > 8;
    // The window offsets are taken in luma samples and shifted for each plane: 1920x1088 with
    // bottom offset 8 gives 1920x1080 luma and, for 4:2:0 (shift 1), 960x540 chroma.
    const int croppedW = int(sps.picWidthInLumaSamples) - window.leftOffset - window.rightOffset;
    const int croppedH = int(sps.picHeightInLumaSamples) - window.topOffset - window.bottomOffset;
    for (int comp = 0; comp < layout.components; comp++) {
        const int sx = planes.shiftX(comp);
        const int sy = planes.shiftY(comp);
        layout.left[comp] = window.leftOffset >> sx;
        layout.top[comp] = window.topOffset >> sy;
        // Offsets larger than the picture would give a negative size, so it is clamped to 0 and
        // the plane writes nothing.
        layout.width[comp] = std::max(0, croppedW >> sx);
        layout.height[comp] = std::max(0, croppedH >> sy);
    }
    return layout;
}

// Writes a picture's output bytes row by row to the file and the digest
// (either may be absent) through one reused row buffer.
class PictureRows {
public:
    void write(const TComPic& picture, const PictureLayout& layout, FILE* file, MD5* md5)
    {
        const TComPicYuv& planes = *picture.reconstruction();
        const DspContext& dsp = dspDefault();
        for (int comp = 0; comp < layout.components; comp++) {
            const int width = layout.width[comp];
            const size_t rowBytes = size_t(width) * (layout.wide ? 2 : 1);
            // The buffer only grows, so one allocation serves every plane and every later picture.
            if (m_row.size() < rowBytes)
                m_row.resize(rowBytes);
            // Starts at the first sample inside the crop; each row then moves by the full stride.
            const Pel* row
                = planes.origin(comp) + ptrdiff_t(layout.top[comp]) * planes.stride(comp) + layout.left[comp];
            for (int y = 0; y < layout.height[comp]; y++, row += planes.stride(comp)) {
                if (layout.wide) {
                    for (int x = 0; x < width; x++) {
                        // Little-endian, low byte first: the sample 0x3FF is written as FF 03.
                        m_row[2 * x] = uint8_t(row[x] & 0xff);
                        m_row[2 * x + 1] = uint8_t(uint16_t(row[x]) >> 8);
                    }
                } else {
                    // At 8 bits the DSP narrowing routine fills width bytes, one per sample.
                    dsp.pixel.narrow(m_row.data(), row, width);
                }
                if (file)
                    fwrite(m_row.data(), 1, rowBytes, file);
                // The digest takes the same bytes that are written, so an MD5 covers the cropped
                // output format and not the decoder's internal planes.
                if (md5)
                    md5->update(m_row.data(), rowBytes);
            }
        }
    }

private:
    std::vector<uint8_t> m_row;
};

std::string y4mColourSpace(const PictureLayout& layout)
{
    // At bit depths above 8 the tag carries it, as in "420p10" or "mono10"; 8-bit 4:2:0 is tagged
    // "420jpeg".
    const std::string depth = layout.wide ? "p" + std::to_string(layout.bitDepth) : "";
    switch (layout.format) {
    case CHROMA_400:
        return layout.wide ? "mono" + std::to_string(layout.bitDepth) : "mono";
    case CHROMA_422:
        return "422" + depth;
    case CHROMA_444:
        return "444" + depth;
    default:
        return layout.wide ? "420" + depth : "420jpeg";
    }
}

const SEIDecodedPictureHash* pictureHashOf(const TComPic& picture)
{
    // The first hash SEI found is returned; later ones are not looked at.
    for (const auto& message : picture.seiMessages()) {
        if (message && message->payloadType() == SEI::DECODED_PICTURE_HASH)
            return static_cast<const SEIDecodedPictureHash*>(message.get());
    }
    return nullptr;
}

const char* hashName(HashType method)
{
    // Any method other than MD5 or CRC is named "checksum".
    return method == HASHTYPE_MD5 ? "MD5" : method == HASHTYPE_CRC ? "CRC" : "checksum";
}

} // namespace

int decodingThreads(int requested)
{
    // hardware_concurrency may report 0, so the result is at least one thread.
    return requested > 0 ? requested : int(std::max(1u, std::thread::hardware_concurrency()));
}

int runDecode(const DecodeOptions& options)
{
    const bool toStandardOutput = options.output == "-";
    // With -o - the pictures and the MD5 and verify lines would share one stream, so the
    // combination is refused.
    if (toStandardOutput && (options.md5 || options.verify)) {
        fprintf(stderr, "zentrave-cli decode: -o - cannot be combined with --md5 or --verify\n");
        return 2;
    }
    if (toStandardOutput && isatty(STDOUT_FILENO)) {
        fprintf(
            stderr, "zentrave-cli decode: will not write pictures to a terminal; redirect or pipe -o -\n");
        return 2;
    }
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;

    FILE* file = nullptr;
    std::vector<char> fileBuffer;
    if (toStandardOutput) {
        // The pictures then go to the results stream, which the code does not close at the end.
        file = results();
    } else if (!options.output.empty()) {
        file = fopen(options.output.c_str(), "wb");
        if (!file) {
            fprintf(stderr, "zentrave-cli: cannot write '%s'\n", options.output.c_str());
            return 2;
        }
        // A 1 MiB fully buffered write; the buffer lives until the function returns, after the
        // fclose below.
        fileBuffer.resize(1 << 20);
        setvbuf(file, fileBuffer.data(), _IOFBF, fileBuffer.size());
    }
    // A pipe gets Y4M, which carries the picture size; --raw keeps plain planes.
    const bool y4m = !options.raw && (toStandardOutput || endsWith(options.output, ".y4m"));
    const bool progress = isatty(STDERR_FILENO) != 0;
    PictureSelection selection(options.range);

    FILE* out = results();
    PictureRows rows;
    MD5 md5;
    int outputCount = 0;
    int verified = 0;
    int mismatched = 0;
    int withoutHash = 0;
    int lastCtuRowOnly = 0;
    bool headerWritten = false;
    StreamDecoder decoder;
    decoder.driver().threads = decodingThreads(options.threads);
    decoder.onPictureOutput = [&](TComPic& picture) {
        // Pictures without a reconstruction or outside the chosen range are skipped and do not
        // advance outputCount.
        if (!picture.reconstruction() || !selection.take(picture.poc()))
            return;
        const PictureLayout layout = layoutOf(picture);
        if (file) {
            if (y4m && !headerWritten) {
                // The Y4M header is written once, from the first written picture's layout, before
                // its first FRAME marker.
                fprintf(file, "YUV4MPEG2 W%d H%d F25:1 Ip A0:0 C%s\n", layout.width[0], layout.height[0],
                    y4mColourSpace(layout).c_str());
                headerWritten = true;
            }
            if (y4m)
                fputs("FRAME\n", file);
        }
        // With neither an output file nor --md5 the samples are not read at all.
        if (file || options.md5)
            rows.write(picture, layout, file, options.md5 ? &md5 : nullptr);
        if (options.md5) {
            uint8_t digest[16];
            // Each picture's digest is finished and printed right after its own bytes, one line
            // per output picture.
            md5.finish(digest);
            fprintf(out, "%s\n", MD5::toHex(digest, sizeof digest).c_str());
        }
        if (options.verify) {
            const SEIDecodedPictureHash* hash = pictureHashOf(picture);
            if (!hash || hash->method == HASHTYPE_NONE) {
                withoutHash++;
                // outputCount numbers only the selected pictures, starting at 0.
                fprintf(out, "verify\t%d\t%d\t-\tno hash\n", outputCount, picture.poc());
            } else {
                const PictureHashVerdict verdict = checkPictureHash(picture, *hash);
                verified++;
                if (!verdict.ok()) {
                    mismatched++;
                    // A mismatch also becomes an error record, so it appears with the decoding
                    // errors on stderr.
                    recordHashMismatch(decoder.driver().decoder.report(), picture, verdict);
                }
                if (verdict.lastCtuRowOnly)
                    lastCtuRowOnly++;
                fprintf(out, "verify\t%d\t%d\t%s\t%s\n", outputCount, picture.poc(), hashName(hash->method),
                    verdict.text().c_str());
            }
        }
        outputCount++;
        if (progress)
            fprintf(stderr, "\rdecoded %d pictures", outputCount);
        // The decoder stops where its input ends.
        if (selection.complete())
            stream->setstate(std::ios::eofbit);
    };

    const bool decodable = decoder.decode(*stream);
    if (progress)
        fprintf(stderr, "\n");
    // The standard output is flushed below but not closed.
    if (file && !toStandardOutput)
        fclose(file);
    if (options.verify)
        fprintf(out, "# verified %d pictures: %d ok, %d mismatched, %d without hash\n", verified,
            verified - mismatched, mismatched, withoutHash);
    if (lastCtuRowOnly)
        fprintf(out, "# %d of the mismatches are chroma CRCs over the last CTU row only (an encoder fault)\n",
            lastCtuRowOnly);
    fflush(out);
    // A --start POC that never appeared is reported here and makes the exit status 1.
    if (!selection.startFound())
        fprintf(stderr, "zentrave-cli decode: no output picture has POC %d\n", options.range.start);
    const DecodeReport& report = decoder.driver().decoder.report();
    printRecords(report, stderr);
    // 0 needs a decodable stream, no hash mismatch, a found start and a report with no errors.
    return decodable && mismatched == 0 && selection.startFound() && !statusOf(report) ? 0 : 1;
}
