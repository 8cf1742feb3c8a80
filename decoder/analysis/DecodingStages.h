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

// a - b per sample (signed); empty when their planes differ in shape.
StagePlanes subtractStages(const StagePlanes& a, const StagePlanes& b);

// For showing signed samples (a residual, a difference): mid-grey plus gain
// times the sample, clipped to the bit depth (luma, chroma).
void offsetToMidGrey(StagePlanes& planes, const int bitDepths[2], int gain);
