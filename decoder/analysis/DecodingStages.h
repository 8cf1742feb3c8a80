#pragma once
// The stages of a picture's decoding as planes to show: the prediction, the
// residual (offset to mid-grey, times a gain), the reconstruction before
// deblocking, after deblocking, the final picture (after SAO), and the
// difference between two of them (offset to mid-grey, times a gain).

#include "analysis/PictureAnalysis.h"

class TComPic;

enum class DecodingStage { Prediction, Residual, BeforeDeblocking, AfterDeblocking, Final, Count };

// "Prediction", "Residual", "Before deblocking", "After deblocking", "Final (after SAO)".
const char* stageName(DecodingStage stage);

// The stage's samples as decoded (the residual signed); empty when the
// record holds no stages. Final is the picture's reconstruction.
StagePlanes stageSamples(DecodingStage stage, const PictureAnalysis& record, const TComPic& picture);

// Samples to show: a signed stage (the residual) becomes mid-grey plus gain
// times it, clipped to the bit depths; the others are copied.
StagePlanes stageForDisplay(
    DecodingStage stage, const PictureAnalysis& record, const TComPic& picture, int gain);

// Mid-grey plus gain times (a - b), clipped; empty when a stage is missing.
StagePlanes stageDifference(
    DecodingStage a, DecodingStage b, const PictureAnalysis& record, const TComPic& picture, int gain);
