#include "analysis/DecodingStages.h"

#include <algorithm>

#include "common/TComPic.h"

namespace {

int bitDepthOf(const TComPic& picture, int comp) { return picture.sps().bitDepths[comp == 0 ? 0 : 1]; }

// mid + gain * value, clipped to the component's range.
void offsetToMidGrey(StagePlanes& planes, const TComPic& picture, int gain)
{
    for (int comp = 0; comp < planes.components; comp++) {
        const int maxValue = (1 << bitDepthOf(picture, comp)) - 1;
        const int mid = 1 << (bitDepthOf(picture, comp) - 1);
        for (Pel& sample : planes.plane[comp])
            sample = Pel(std::clamp(mid + gain * int(sample), 0, maxValue));
    }
}

} // namespace

const char* stageName(DecodingStage stage)
{
    static const char* const names[]
        = { "Prediction", "Residual", "Before deblocking", "After deblocking", "Final (after SAO)" };
    const int index = std::clamp(int(stage), 0, int(DecodingStage::Count) - 1);
    return names[index];
}

StagePlanes stageSamples(DecodingStage stage, const PictureAnalysis& record, const TComPic& picture)
{
    switch (stage) {
    case DecodingStage::Prediction:
        return record.prediction();
    case DecodingStage::Residual:
        return record.residual();
    case DecodingStage::BeforeDeblocking:
        return record.beforeDeblocking();
    case DecodingStage::AfterDeblocking:
        return record.afterDeblocking();
    case DecodingStage::Final:
    case DecodingStage::Count:
        break;
    }
    StagePlanes planes;
    if (picture.reconstruction() && !record.beforeDeblocking().empty())
        planes.copyFrom(*picture.reconstruction());
    return planes;
}

StagePlanes stageForDisplay(
    DecodingStage stage, const PictureAnalysis& record, const TComPic& picture, int gain)
{
    StagePlanes planes = stageSamples(stage, record, picture);
    if (stage == DecodingStage::Residual)
        offsetToMidGrey(planes, picture, gain);
    return planes;
}

StagePlanes stageDifference(
    DecodingStage a, DecodingStage b, const PictureAnalysis& record, const TComPic& picture, int gain)
{
    StagePlanes first = stageSamples(a, record, picture);
    const StagePlanes second = stageSamples(b, record, picture);
    if (first.empty() || second.empty() || first.components != second.components)
        return StagePlanes();
    for (int comp = 0; comp < first.components; comp++) {
        if (first.plane[comp].size() != second.plane[comp].size())
            return StagePlanes();
        for (size_t i = 0; i < first.plane[comp].size(); i++)
            first.plane[comp][i] = Pel(int(first.plane[comp][i]) - int(second.plane[comp][i]));
    }
    offsetToMidGrey(first, picture, gain);
    return first;
}
