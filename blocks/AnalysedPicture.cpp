/*
 * Decodes a stream up to one picture and keeps what the analysis views need after the decoder is
 * gone. Both analysePicture overloads build an AnalysisCapture limited to the wanted POC and
 * attach it to the decoder. When the first matching picture is finished with a record that belongs
 * to it, they call keepPicture, which copies the size, bit depths, block table, picture bits and,
 * if asked, every stage's samples. The capture is detached before returning. display derives a
 * stage view from the kept planes.
 */
#include "blocks/AnalysedPicture.h"

#include <algorithm>

#include "BitstreamNavigator.h"
#include "StreamDecoder.h"
#include "analysis/AnalysisCapture.h"
#include "common/TComPic.h"

StagePlanes AnalysedPicture::display(DecodingStage stage, DecodingStage minus, int gain) const
{
    // The clamp maps an out-of-range stage, Count included, onto the last valid one.
    const int index = std::clamp(int(stage), 0, int(DecodingStage::Count) - 1);
    StagePlanes planes = stages[index];
    if (minus == DecodingStage::Count) {
        // Only the residual is signed, so only it is shifted to mid-grey; the other stages are
        // shown as they are.
        if (stage == DecodingStage::Residual)
            offsetToMidGrey(planes, bitDepths, gain);
        return planes;
    }
    planes = subtractStages(planes, stages[std::clamp(int(minus), 0, int(DecodingStage::Count) - 1)]);
    offsetToMidGrey(planes, bitDepths, gain);
    return planes;
}

namespace {

void keepPicture(AnalysedPicture& result, TComPic& picture, const PictureAnalysis& record, bool stages)
{
    result.found = true;
    result.width = int(picture.picWidth());
    result.height = int(picture.picHeight());
    result.bitDepths[0] = picture.sps().bitDepths[0];
    result.bitDepths[1] = picture.sps().bitDepths[1];
    result.chromaFormat = int(picture.sps().chromaFormatIdc);
    result.blocks = listBlocks(picture);
    result.pictureBits = record.pictureBits();
    if (stages)
        for (int s = 0; s < int(DecodingStage::Count); s++)
            result.stages[s] = stageSamples(DecodingStage(s), record, picture);
}

} // namespace

AnalysedPicture analysePicture(
    std::istream& stream, int poc, bool stages, const std::function<bool()>& stopRequested)
{
    AnalysedPicture result;
    result.poc = poc;
    PictureAnalysis::Options options;
    options.stages = stages;
    AnalysisCapture capture(options);
    capture.captureOnly(poc);

    StreamDecoder decoder;
    TDecTop& core = decoder.driver().decoder;
    core.report().setLogSink([](LogChannel, const std::string&) {});
    core.setSyntaxCapture(true);
    core.setAnalysisCapture(&capture);
    bool stopped = false;
    // Checked before each NAL unit. Setting eofbit makes the decoder stop reading; the check stops
    // applying once a picture has been kept.
    decoder.onNalUnit = [&](const InputNALUnit&, bool) {
        if (!result.found && stopRequested && stopRequested()) {
            stopped = true;
            stream.setstate(std::ios::eofbit);
        }
    };
    decoder.onPictureFinished = [&](TComPic& picture) {
        const PictureAnalysis* record = picture.analysis();
        // Skips a picture if one is already kept, if the decode was stopped, if its POC differs,
        // or if it has no record or a record reused from another picture.
        if (result.found || stopped || picture.poc() != poc || !record || record->picture() != &picture)
            return;
        keepPicture(result, picture, *record, stages);
        // Ends the decode right after the wanted picture, so later pictures are not decoded.
        stream.setstate(std::ios::eofbit);
    };
    decoder.decode(stream);
    // The capture is local, so the decoder must not keep a pointer to it after this function.
    core.setAnalysisCapture(nullptr);
    if (stopped)
        result.found = false;
    return result;
}

AnalysedPicture analysePicture(
    const std::string& path, const PictureKey& key, bool stages, const std::function<bool()>& stopRequested)
{
    AnalysedPicture result;
    result.period = key.period;
    result.poc = key.poc;
    PictureAnalysis::Options options;
    options.stages = stages;
    AnalysisCapture capture(options);
    capture.captureOnly(key.poc);

    BitstreamNavigator navigator;
    navigator.shouldStop = stopRequested;
    // Runs for every decoder the navigator creates, so each one reports into the same capture
    // silently.
    navigator.onDecoderCreated = [&capture](TDecTop& core) {
        core.report().setLogSink([](LogChannel, const std::string&) {});
        core.setAnalysisCapture(&capture);
    };
    // A failed open returns with found still false.
    if (!navigator.open(path))
        return result;
    TComPic* picture = navigator.goTo(key);
    const PictureAnalysis* record = picture ? picture->analysis() : nullptr;
    // Kept only if the navigator really landed on the key without being cancelled and the record
    // belongs to this picture.
    if (picture && !navigator.cancelled() && navigator.currentKey() == key && record
        && record->picture() == picture)
        keepPicture(result, *picture, *record, stages);
    navigator.driver()->decoder.setAnalysisCapture(nullptr);
    return result;
}
