#pragma once
#include "common/TypeDef.h"

class TComSubpelFilter;

// Clips a motion vector (quarter luma samples) so that the reference block stays within the
// extended border of the reference picture (margins of at least CTU size + 16 samples).
// (cuX, cuY) is the luma position of the coding unit, not of the prediction unit.
void clipMotionVector(
    int& mvX, int& mvY, int cuX, int cuY, int ctuWidth, int ctuHeight, int picWidth, int picHeight);

// Predicts one block of one component from a reference plane.
// refOrigin: sample (0, 0) of the reference plane; (x, y), width, height: the block in samples
// of that component; (mvX, mvY): the luma vector in quarter samples; log2SubX / log2SubY:
// the component's subsampling (0 for luma and 4:4:4 chroma). Luma uses the 8-tap filter,
// chroma the 4-tap one. Reads as documented by TComSubpelFilter around the displaced block.
void predictInterBlock(TComSubpelFilter& filter, const Pel* refOrigin, int refStride, int x, int y, int width,
    int height, int mvX, int mvY, bool isLuma, int log2SubX, int log2SubY, int bitDepth, Pel* dst,
    int dstStride, bool intermediate);
