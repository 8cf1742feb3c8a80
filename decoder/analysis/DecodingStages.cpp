/*
 * Picks, combines and rescales a picture's stage planes for display. The captured stages come from
 * a PictureAnalysis record, and the final stage comes from the picture's current reconstruction.
 */
#include "analysis/DecodingStages.h"

#include <algorithm>

#include "common/TComPic.h"

const char* stageName(DecodingStage stage)
{
    static const char* const names[]
        = { "Prediction", "Residual", "Before deblocking", "After deblocking", "Final (after SAO)" };
    // An out-of-range stage, including Count, is clamped to the nearest name.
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
    // Final and Count copy the current reconstruction, but only when the record captured a
    // before-deblocking stage, so an uncaptured picture shows every stage empty.
    StagePlanes planes;
    if (picture.reconstruction() && !record.beforeDeblocking().empty())
        planes.copyFrom(*picture.reconstruction());
    return planes;
}

StagePlanes subtractStages(const StagePlanes& a, const StagePlanes& b)
{
    // Copying a first gives the result a's dimensions; an empty result means the component counts
    // or plane sizes differ.
    StagePlanes difference = a;
    if (a.components != b.components)
        return StagePlanes();
    for (int comp = 0; comp < a.components; comp++) {
        if (a.plane[comp].size() != b.plane[comp].size())
            return StagePlanes();
        for (size_t i = 0; i < a.plane[comp].size(); i++)
            difference.plane[comp][i] = Pel(int(a.plane[comp][i]) - int(b.plane[comp][i]));
    }
    return difference;
}

void offsetToMidGrey(StagePlanes& planes, const int bitDepths[2], int gain)
{
    for (int comp = 0; comp < planes.components; comp++) {
        const int depth = bitDepths[comp == 0 ? 0 : 1];
        const int maxValue = (1 << depth) - 1;
        for (Pel& sample : planes.plane[comp])
            sample = Pel(std::clamp((1 << (depth - 1)) + gain * int(sample), 0, maxValue));
    }
}
