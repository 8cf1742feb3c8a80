#pragma once
// One picture as planes of 16-bit samples: a decoded picture cropped to its
// conformance window, or a picture of the uncompressed source.

#include <cstddef>
#include <cstdint>
#include <vector>

class TComPic;

struct YuvFrame {
    int width = 0; // luma samples
    int height = 0;
    int chromaFormat = 1; // 0 = 4:0:0, 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4
    int bitDepth = 8;
    std::vector<uint16_t> planes[3];

    int planeCount() const { return chromaFormat == 0 ? 1 : 3; }
    int planeWidth(int c) const;
    int planeHeight(int c) const;
    // Sizes the planes for the current geometry (samples left as they were).
    void allocate();
    uint16_t at(int c, int x, int y) const { return planes[c][size_t(y) * planeWidth(c) + x]; }
};

// FNV-1a over every sample: tells apart pictures that share a POC.
uint64_t frameHash(const YuvFrame& frame);

// Name of a chroma format ("4:2:0", ...).
const char* chromaFormatName(int chromaFormat);

// The picture's reconstruction cropped to its conformance window, at the
// larger of its luma and chroma bit depths. False when it has no reconstruction.
bool copyDecodedPicture(const TComPic& picture, YuvFrame& frame);
