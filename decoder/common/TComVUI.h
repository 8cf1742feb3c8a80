/*
 * Holds the VUI fields of an SPS with the initial values they keep until assigned, and a cropping
 * window whose offsets count luma samples from each picture edge.
 */
#pragma once
// vui_parameters() of an SPS and the cropping windows in luma samples.

#include <cstdint>

#include "common/TComHRD.h"

// Default-constructed windows are disabled with zero offsets; only setWindow turns enabled on.
struct CroppingWindow {
    bool enabled = false;
    int32_t leftOffset = 0;
    int32_t rightOffset = 0;
    int32_t topOffset = 0;
    int32_t bottomOffset = 0;

    // Offsets in luma samples; setting them enables the window.
    void setWindow(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        // Enabling happens together with assignment, so a window with all-zero offsets can still
        // be enabled.
        enabled = true;
        leftOffset = left;
        rightOffset = right;
        topOffset = top;
        bottomOffset = bottom;
    }
};

class TComVUI {
public:
    virtual ~TComVUI() = default;

    bool aspectRatioInfoPresentFlag = false;
    int32_t aspectRatioIdc = 0;
    int32_t sarWidth = 0;
    int32_t sarHeight = 0;
    bool overscanInfoPresentFlag = false;
    bool overscanAppropriateFlag = false;
    bool videoSignalTypePresentFlag = false;
    int32_t videoFormat = 5;
    bool videoFullRangeFlag = false;
    bool colourDescriptionPresentFlag = false;
    int32_t colourPrimaries = 2;
    int32_t transferCharacteristics = 2;
    int32_t matrixCoefficients = 2;
    bool chromaLocInfoPresentFlag = false;
    int32_t chromaSampleLocTypeTopField = 0;
    int32_t chromaSampleLocTypeBottomField = 0;
    bool neutralChromaIndicationFlag = false;
    bool fieldSeqFlag = false;
    CroppingWindow defaultDisplayWindow;
    bool frameFieldInfoPresentFlag = false;
    bool hrdParametersPresentFlag = false;
    bool bitstreamRestrictionFlag = false;
    bool tilesFixedStructureFlag = false;
    // These two flags start true while every other flag here starts false.
    bool motionVectorsOverPicBoundariesFlag = true;
    bool restrictedRefPicListsFlag = true;
    int32_t minSpatialSegmentationIdc = 0;
    int32_t maxBytesPerPicDenom = 2;
    int32_t maxBitsPerMinCuDenom = 1;
    int32_t log2MaxMvLengthHorizontal = 15;
    int32_t log2MaxMvLengthVertical = 15;
    TComHRD hrdParameters;
    TimingParams timingInfo;
};
