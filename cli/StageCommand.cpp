// zentrave-cli stage FILE --picture POC --stage NAME [--minus NAME] [--gain N]
// -o OUT|-: one decoding stage of the first output picture with that POC
// as raw planar samples (uncropped; one byte per sample up to 8 bits, two
// little-endian above), as the window's Stage row shows it: the residual and
// differences offset to mid-grey times the gain.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AnalysisCommands.h"
#include "InputFile.h"
#include "ResultStream.h"
#include "blocks/AnalysedPicture.h"
#include "common/PictureHash.h"

namespace {

const char* const kStageNames[]
    = { "prediction", "residual", "before-deblocking", "after-deblocking", "final" };

bool stageFromName(const std::string& name, DecodingStage& stage)
{
    for (int s = 0; s < int(DecodingStage::Count); s++)
        if (name == kStageNames[s]) {
            stage = DecodingStage(s);
            return true;
        }
    return false;
}

} // namespace

const char* stageNames() { return "prediction, residual, before-deblocking, after-deblocking, final"; }

int runStage(const StageOptions& options)
{
    DecodingStage stage = DecodingStage::Final;
    DecodingStage minus = DecodingStage::Count;
    if (!stageFromName(options.stage, stage)
        || (!options.minus.empty() && !stageFromName(options.minus, minus))) {
        std::fprintf(stderr, "zentrave-cli stage: a stage is one of %s\n", stageNames());
        return 2;
    }
    const bool toStandardOutput = options.output == "-";
    if (toStandardOutput && isatty(STDOUT_FILENO)) {
        std::fprintf(
            stderr, "zentrave-cli stage: will not write samples to a terminal; redirect or pipe -o -\n");
        return 2;
    }
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;
    const AnalysedPicture picture = analysePicture(*stream, options.poc, true);
    if (!picture.found) {
        std::fprintf(stderr, "zentrave-cli stage: no output picture has POC %d\n", options.poc);
        return 1;
    }
    const StagePlanes planes = picture.display(stage, minus, options.gain);
    std::vector<uint8_t> bytes;
    for (int comp = 0; comp < planes.components; comp++)
        appendPlaneBytes(bytes, planes.plane[comp].data(), planes.width[comp], planes.width[comp],
            planes.height[comp], picture.bitDepths[comp ? 1 : 0] > 8);

    FILE* file = toStandardOutput ? results() : std::fopen(options.output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "zentrave-cli: cannot write '%s'\n", options.output.c_str());
        return 2;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = toStandardOutput ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "zentrave-cli: cannot write '%s'\n", options.output.c_str());
        return 2;
    }
    std::fprintf(stderr, "POC %d: %s%s%s, %dx%d, %d-bit samples\n", options.poc, kStageNames[int(stage)],
        minus == DecodingStage::Count ? "" : " minus ",
        minus == DecodingStage::Count ? "" : kStageNames[int(minus)], picture.width, picture.height,
        picture.bitDepths[0]);
    return 0;
}
