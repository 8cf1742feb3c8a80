// zentrave-cli compare FILE SOURCE [--json]: PSNR of Y, Cb, Cr and luma SSIM
// of every output picture against the source picture of the same index, then
// the averages. An infinite PSNR prints as "inf" (the string "inf" in JSON).

#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "AnalysisCommands.h"
#include "Commands.h"
#include "ErrorOutput.h"
#include "InputFile.h"
#include "ResultStream.h"
#include "StreamDecoder.h"
#include "compare/SourceComparison.h"

namespace {

using nlohmann::json;

json psnrJson(double psnr)
{
    // JSON numbers cannot hold infinity, which identical planes give, so it becomes the string
    // "inf".
    if (std::isinf(psnr))
        return "inf";
    return psnr;
}

json metricsJson(const PictureMetrics& m)
{
    static const char* const names[] = { "psnrY", "psnrCb", "psnrCr" };
    json object = json::object();
    // Only the planes the picture has get a key, so a picture with one plane has psnrY alone.
    for (int c = 0; c < m.planes; c++)
        object[names[c]] = psnrJson(m.psnr[c]);
    object["ssim"] = m.ssim;
    return object;
}

std::string metricsText(const PictureMetrics& m)
{
    std::string text;
    // Text always has three PSNR columns to line up with the header; a plane the picture lacks
    // prints "-".
    for (int c = 0; c < 3; c++)
        text += " " + (c < m.planes ? formatPsnr(m.psnr[c]) : std::string("-"));
    char ssim[32];
    std::snprintf(ssim, sizeof ssim, " %.6f", m.ssim);
    return text + ssim;
}

bool parseRawFormat(const CompareOptions& options, SourceFormat& format)
{
    // A width and height of 0 and a chroma format of -1 leave the size and format to the stream;
    // the bit depth passes through as given.
    format = SourceFormat { 0, 0, -1, options.bitDepth };
    // Both numbers must convert and be positive: "1920x1080" gives 1920 and 1080, while "1920" or
    // "0x720" is rejected.
    if (!options.size.empty()
        && (std::sscanf(options.size.c_str(), "%dx%d", &format.width, &format.height) != 2
            || format.width <= 0 || format.height <= 0)) {
        std::fprintf(
            stderr, "zentrave-cli compare: --size takes WIDTHxHEIGHT, not '%s'\n", options.size.c_str());
        return false;
    }
    // The option's 400, 420, 422 and 444 map to 0, 1, 2 and 3 here.
    switch (options.chromaFormat) {
    case -1:
        break;
    case 400:
        format.chromaFormat = 0;
        break;
    case 420:
        format.chromaFormat = 1;
        break;
    case 422:
        format.chromaFormat = 2;
        break;
    case 444:
        format.chromaFormat = 3;
        break;
    default:
        std::fprintf(stderr, "zentrave-cli compare: --chroma takes 400, 420, 422 or 444\n");
        return false;
    }
    return true;
}

} // namespace

int runCompare(const CompareOptions& options)
{
    // Two readers cannot share the one standard input.
    if (options.input == "-" && options.source == "-") {
        std::fprintf(stderr, "zentrave-cli compare: FILE and SOURCE cannot both be the standard input\n");
        return 2;
    }
    SourceFormat rawFormat;
    if (!parseRawFormat(options, rawFormat))
        return 2;
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;

    SourceComparison comparison(options.source, rawFormat);
    FILE* out = results();
    if (!options.json)
        std::fprintf(out, "# index poc psnr_y psnr_cb psnr_cr ssim_y\n");
    StreamDecoder decoder;
    decoder.driver().threads = decodingThreads(options.threads);
    decoder.onPictureOutput = [&](TComPic& picture) {
        // A false return without a failure skips the picture with no row; a failure sets eofbit so
        // the decoder stops at that point.
        if (!comparison.add(picture)) {
            if (comparison.failed())
                stream->setstate(std::ios::eofbit);
            return;
        }
        // After a successful add the newest entry is this picture's, so its row prints as soon as
        // it is decoded.
        const ComparedPicture& p = comparison.pictures().back();
        if (!options.json)
            std::fprintf(out, "%lld %d%s\n", static_cast<long long>(p.outputIndex), p.poc,
                metricsText(p.metrics).c_str());
    };
    const bool decodable = decoder.decode(*stream);
    comparison.finish();
    if (comparison.failed()) {
        std::fprintf(stderr, "zentrave-cli compare: %s\n", comparison.message().c_str());
        // A failure while the source format still has width 0 exits 2, like an unreadable file; a
        // failure after that exits 1.
        return comparison.sourceFormat().width == 0 ? 2 : 1;
    }

    const PictureMetrics averages = comparison.averages();
    if (options.json) {
        json pictures = json::array();
        for (const ComparedPicture& p : comparison.pictures()) {
            json entry { { "index", p.outputIndex }, { "poc", p.poc } };
            entry.update(metricsJson(p.metrics));
            pictures.push_back(entry);
        }
        json document { { "pictures", pictures }, { "outputPictures", comparison.outputCount() } };
        // With no compared pictures the average is null instead of a metrics object.
        document["average"] = comparison.pictures().empty() ? json(nullptr) : metricsJson(averages);
        // A message without a failure is still reported, and it makes the exit status 1 below.
        if (!comparison.message().empty())
            document["message"] = comparison.message();
        std::fprintf(out, "%s\n", document.dump(2).c_str());
    } else if (!comparison.pictures().empty()) {
        std::fprintf(out, "average -%s\n", metricsText(averages).c_str());
    }
    std::fflush(out);
    if (!comparison.message().empty())
        std::fprintf(stderr, "zentrave-cli compare: %s\n", comparison.message().c_str());
    const DecodeReport& report = decoder.driver().decoder.report();
    printRecords(report, stderr);
    // 0 needs a stream that decoded, no comparison message and a report with no errors.
    return decodable && comparison.message().empty() && !statusOf(report) ? 0 : 1;
}
