/*
 * Condenses a finished scan into one StreamSummary. It adds up NAL sizes and takes the format,
 * colour and HRD fields from the current SPS. It counts picture types and the spacing of IRAP
 * pictures in decoding order. Duration and bitrates are derived from the frame rate that
 * streamFrameRate reports. HRD rate and size come from cpbFromStream, and HDR values from the SEI
 * data that StreamScanner retained.
 */
#include "streaminfo/StreamSummary.h"

#include <algorithm>
#include <cmath>

#include "streaminfo/CpbModel.h"

namespace {

std::string profileName(int idc, const TComSPS& sps)
{
    switch (idc) {
    case 1:
        return "Main";
    case 2:
        return "Main 10";
    case 3:
        return "Main Still Picture";
    case 4: {
        // The bit depth shown is the larger of the luma and chroma depths.
        const int depth = std::max(sps.bitDepths[0], sps.bitDepths[1]);
        const char* chroma = sps.chromaFormatIdc == 0 ? " Monochrome"
            : sps.chromaFormatIdc == 2                ? " 4:2:2"
            : sps.chromaFormatIdc == 3                ? " 4:4:4"
                                                      : "";
        // Skipping the first character drops the leading space of the chroma text. Format 1 has no
        // text and shows as 4:2:0, so 4:2:2 at 10 bits reads "Format Range Extensions (4:2:2, 10
        // bit)".
        return "Format Range Extensions (" + std::string(*chroma ? chroma + 1 : "4:2:0") + ", "
            + std::to_string(depth) + " bit)";
    }
    case 5:
        return "High Throughput 4:4:4";
    case 9:
        return "Screen Content Coding";
    default:
        return "profile " + std::to_string(idc);
    }
}

} // namespace

std::vector<double> movingBitrate(const std::vector<PictureInfo>& pictures, double frameRate)
{
    std::vector<double> rates(pictures.size(), 0.0);
    if (frameRate <= 0)
        return rates;
    // The window is the frame rate rounded to whole pictures, at least 1, so 25 fps averages over
    // the last 25 pictures in decoding order.
    const size_t window = std::max<size_t>(1, size_t(std::lround(frameRate)));
    double bits = 0;
    for (size_t i = 0; i < pictures.size(); i++) {
        bits += double(pictures[i].bytes) * 8;
        if (i >= window)
            bits -= double(pictures[i - window].bytes) * 8;
        const size_t count = std::min(window, i + 1);
        // Early pictures divide by how many pictures are in the window so far. At picture 9 at 25
        // fps, the sum of 10 pictures' bits is scaled by 25/10.
        rates[i] = bits * frameRate / double(count);
    }
    return rates;
}

StreamSummary summarizeStream(const StreamScanner& scan)
{
    StreamSummary s;
    for (const NalInfo& nal : scan.nals()) {
        // NAL sizes exclude start codes, so fileBytes counts unit bytes only. vclBytes is the
        // slice-data part of that.
        s.fileBytes += nal.size;
        if (isVclNalUnitType(nal.type))
            s.vclBytes += nal.size;
    }
    s.nalUnits = uint32_t(scan.nals().size());

    if (const TComSPS* sps = scan.syntaxReader().currentSps()) {
        s.hasSps = true;
        s.profileIdc = sps->ptl.general.profileIdc;
        s.profile = profileName(s.profileIdc, *sps);
        s.highTier = sps->ptl.general.tierFlag != 0;
        // levelIdc is thirty times the level, so 120 gives 4.0.
        s.level = sps->ptl.general.levelIdc / 30.0;
        s.width = sps->picWidthInLumaSamples;
        s.height = sps->picHeightInLumaSamples;
        const CroppingWindow& window = sps->conformanceWindow;
        s.conformanceWindow = window.enabled;
        s.cropLeft = window.leftOffset;
        s.cropRight = window.rightOffset;
        s.cropTop = window.topOffset;
        s.cropBottom = window.bottomOffset;
        // The crop offsets are subtracted exactly as stored, in the same units as the picture
        // size, and only when the window is enabled.
        s.displayWidth
            = uint32_t(int64_t(s.width) - (window.enabled ? window.leftOffset + window.rightOffset : 0));
        s.displayHeight
            = uint32_t(int64_t(s.height) - (window.enabled ? window.topOffset + window.bottomOffset : 0));
        s.chromaFormatIdc = sps->chromaFormatIdc;
        s.bitDepthLuma = sps->bitDepths[0];
        s.bitDepthChroma = sps->bitDepths[1];
        if (sps->vuiParametersPresentFlag) {
            const TComVUI& vui = sps->vuiParameters;
            s.colourDescription = vui.videoSignalTypePresentFlag && vui.colourDescriptionPresentFlag;
            s.colourPrimaries = vui.colourPrimaries;
            s.transferCharacteristics = vui.transferCharacteristics;
            s.matrixCoefficients = vui.matrixCoefficients;
            s.fullRange = vui.videoFullRangeFlag;
            const TComHRD& hrd = vui.hrdParameters;
            s.hrdPresent = vui.hrdParametersPresentFlag
                && (hrd.nalHrdParametersPresentFlag || hrd.vclHrdParametersPresentFlag);
            s.nalHrd = s.hrdPresent && hrd.nalHrdParametersPresentFlag;
            s.vclHrd = s.hrdPresent && hrd.vclHrdParametersPresentFlag;
        }
    }
    s.frameRate = streamFrameRate(scan);

    const std::vector<PictureInfo>& pictures = scan.pictures();
    s.pictures = uint32_t(pictures.size());
    int64_t lastIrap = -1;
    for (size_t i = 0; i < pictures.size(); i++) {
        const char type = pictures[i].mainSliceType();
        (type == 'I' ? s.iPictures : type == 'P' ? s.pPictures : s.bPictures)++;
        if (!pictures[i].isIrap())
            continue;
        s.irapPictures++;
        // A GOP length is the distance in decoding order between consecutive IRAP pictures. With
        // IRAPs at 0, 32 and 64 there are two lengths of 32. Pictures before the first IRAP or
        // after the last one are not measured.
        if (lastIrap >= 0) {
            const uint32_t length = uint32_t(int64_t(i) - lastIrap);
            s.gopMin = s.gopCount ? std::min(s.gopMin, length) : length;
            s.gopMax = std::max(s.gopMax, length);
            s.gopMean += length;
            s.gopCount++;
        }
        lastIrap = int64_t(i);
    }
    // gopMean holds the sum of lengths until this division.
    if (s.gopCount)
        s.gopMean /= s.gopCount;
    if (s.frameRate > 0 && s.pictures) {
        s.durationSeconds = s.pictures / s.frameRate;
        // The average bitrate uses every NAL byte, not only VCL bytes, over a duration of picture
        // count divided by frame rate.
        s.averageBitrate = double(s.fileBytes) * 8 / s.durationSeconds;
        for (double rate : movingBitrate(pictures, s.frameRate))
            s.peakBitrate = std::max(s.peakBitrate, rate);
    }

    CpbResult cpb;
    // HRD values are filled in only when the SPS signals HRD parameters and a buffering period
    // starts the stream.
    if (s.hrdPresent && cpbFromStream(scan, cpb)) {
        s.hrdBitrate = cpb.bitrate;
        s.hrdCpbSize = cpb.size;
        s.hrdCbr = cpb.cbr;
    }

    s.seiTypes = scan.seiTypes();
    // The flag is set when payload type 144 appears among the SEI types, even if no light levels
    // were parsed.
    s.contentLightLevel = std::find(s.seiTypes.begin(), s.seiTypes.end(), 144u) != s.seiTypes.end();
    if (scan.contentLightLevels().size() >= 2) {
        s.maxContentLightLevel = scan.contentLightLevels()[0];
        s.maxPicAverageLightLevel = scan.contentLightLevels()[1];
    }
    for (const auto& message : scan.hdrMessages()) {
        // Only the first stored message of the mastering display type is used.
        if (const auto* display = dynamic_cast<const SEIMasteringDisplayColourVolume*>(message.get())) {
            s.masteringDisplay = true;
            for (int c = 0; c < 3; c++) {
                s.displayPrimaries[c][0] = display->primaries[c][0];
                s.displayPrimaries[c][1] = display->primaries[c][1];
            }
            s.whitePoint[0] = display->whitePoint[0];
            s.whitePoint[1] = display->whitePoint[1];
            s.maxLuminance = display->maxLuminance;
            s.minLuminance = display->minLuminance;
            break;
        }
    }
    return s;
}
