#pragma once
// What a stream is as a whole: coding format, sizes, timing, picture and GOP
// statistics, rates, HRD, SEI and colour information.

#include <cstdint>
#include <string>
#include <vector>

#include "streaminfo/StreamScan.h"

struct StreamSummary {
    bool hasSps = false;
    int profileIdc = 0;
    std::string profile; // "Main", "Main 10", ...
    bool highTier = false;
    double level = 0; // 4.1 etc.
    uint32_t width = 0, height = 0;
    bool conformanceWindow = false;
    int32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0; // luma samples
    uint32_t displayWidth = 0, displayHeight = 0;
    int chromaFormatIdc = 0;
    int bitDepthLuma = 0, bitDepthChroma = 0;
    double frameRate = 0; // 0 when the stream does not say

    uint64_t fileBytes = 0; // bytes of all NAL units
    uint64_t vclBytes = 0;
    uint32_t nalUnits = 0;
    uint32_t pictures = 0;
    uint32_t iPictures = 0, pPictures = 0, bPictures = 0;
    uint32_t irapPictures = 0;
    uint32_t gopCount = 0; // complete runs between IRAP pictures
    uint32_t gopMin = 0, gopMax = 0;
    double gopMean = 0;
    double durationSeconds = 0; // pictures / frame rate
    double averageBitrate = 0; // NAL unit bits per second
    double peakBitrate = 0; // largest one-second window of pictures

    bool hrdPresent = false;
    bool nalHrd = false, vclHrd = false;
    double hrdBitrate = 0, hrdCpbSize = 0;
    bool hrdCbr = false;

    std::vector<uint32_t> seiTypes;

    bool colourDescription = false;
    int colourPrimaries = 0, transferCharacteristics = 0, matrixCoefficients = 0;
    bool fullRange = false;

    bool masteringDisplay = false;
    uint32_t displayPrimaries[3][2] = {};
    uint32_t whitePoint[2] = {};
    uint32_t maxLuminance = 0, minLuminance = 0; // 0.0001 cd/m2
    bool contentLightLevel = false;
    uint32_t maxContentLightLevel = 0, maxPicAverageLightLevel = 0; // cd/m2
};

StreamSummary summarizeStream(const StreamScanner& scan);

// Bitrate over the pictures of the second ending at each picture (decoding
// order, the given frame rate): bits per second.
std::vector<double> movingBitrate(const std::vector<PictureInfo>& pictures, double frameRate);
