#pragma once
// One picture decoded for the analysis views: the stream decoded from its
// start to the first picture with a POC, with syntax capture and an
// AnalysisCapture on, and what the views keep of it once the decoder is gone
// (the block table with the CUs' bits, the decoding stages as samples).

#include <functional>
#include <istream>
#include <vector>

#include "PictureKey.h"
#include "analysis/DecodingStages.h"
#include "blocks/BlockTable.h"

struct AnalysedPicture {
    bool found = false;
    int period = 0; // see PictureKey
    int poc = 0;
    int width = 0, height = 0; // luma samples, uncropped
    int bitDepths[2] = { 8, 8 }; // luma, chroma
    int chromaFormat = 1; // chroma_format_idc
    std::vector<BlockRow> blocks; // with the CUs' bits
    double pictureBits = 0;
    StagePlanes stages[int(DecodingStage::Count)]; // the residual signed; empty without stages

    // What a stage view shows: the stage, or the difference of two when
    // minus is not Count; residual and differences offset to mid-grey times gain.
    StagePlanes display(DecodingStage stage, DecodingStage minus, int gain) const;
};

// stopRequested is asked between NAL units; a stopped decode finds nothing.
AnalysedPicture analysePicture(
    std::istream& stream, int poc, bool stages, const std::function<bool()>& stopRequested = {});
// The picture of a key (repeated POCs told apart by period), reached as the
// window's navigator reaches it: from the start of its period.
AnalysedPicture analysePicture(const std::string& path, const PictureKey& key, bool stages,
    const std::function<bool()>& stopRequested = {});
