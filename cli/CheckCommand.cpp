// zentrave-cli check: the error records of a whole stream and a verdict line
// ("verdict: ok" or "verdict: N errors"), on standard output.

#include "CheckCommand.h"

#include "Commands.h"

#include "ErrorOutput.h"
#include "InputFile.h"
#include "PictureHashCheck.h"
#include "ResultStream.h"
#include "StreamDecoder.h"
#include "common/SEIMessages.h"

int runCheck(const CheckOptions& options)
{
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;
    StreamDecoder decoder;
    decoder.driver().threads = decodingThreads(options.threads);
    DecodeReport& report = decoder.driver().decoder.report();
    // Decoding writes no log lines here; the records stay in the report and are printed together
    // by printRecords once the stream is decoded.
    report.setLogSink(nullptr);
    int pictures = 0;
    decoder.onPictureOutput = [&](TComPic& picture) {
        pictures++;
        // Every output picture is counted, but only with --verify and a reconstruction is its hash
        // checked.
        if (!options.verify || !picture.reconstruction())
            return;
        // Only the first decoded picture hash SEI is used: the loop breaks after checking it, and
        // a HASHTYPE_NONE hash ends the search with no check.
        for (const auto& message : picture.seiMessages()) {
            if (!message || message->payloadType() != SEI::DECODED_PICTURE_HASH)
                continue;
            const auto& hash = static_cast<const SEIDecodedPictureHash&>(*message);
            if (hash.method == HASHTYPE_NONE)
                break;
            const PictureHashVerdict verdict = checkPictureHash(picture, hash);
            // A mismatch becomes one more error record, so it counts in errorCount and in the exit
            // status.
            if (!verdict.ok())
                recordHashMismatch(report, picture, verdict);
            break;
        }
    };
    decoder.decode(*stream);

    FILE* out = results();
    printRecords(report, out);
    const size_t errors = report.errorCount();
    if (errors)
        fprintf(
            out, "verdict: %zu error%s in %d output pictures\n", errors, errors == 1 ? "" : "s", pictures);
    else
        fprintf(out, "verdict: ok, %d output pictures\n", pictures);
    fflush(out);
    // The result of decode is not used; the exit status comes from the report alone.
    return statusOf(report);
}
