/*
 * Holds the geometry, hashing and filling of YuvFrame pictures. Plane sizes follow the chroma
 * subsampling with odd sizes rounded up. allocate and copyDecodedPicture both size planes through
 * planeWidth and planeHeight, so decoded and source frames of one format compare sample for
 * sample.
 */
#include "compare/YuvFrame.h"

#include <algorithm>

#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "common/TComSlice.h"

int YuvFrame::planeWidth(int c) const
{
    if (c == 0)
        return width;
    // 4:2:0 and 4:2:2 halve the chroma width, rounding up, so a 1921-wide picture has 961-wide
    // chroma.
    return chromaFormat == 1 || chromaFormat == 2 ? (width + 1) / 2 : width;
}

int YuvFrame::planeHeight(int c) const
{
    if (c == 0)
        return height;
    // Only 4:2:0 halves the chroma height.
    return chromaFormat == 1 ? (height + 1) / 2 : height;
}

void YuvFrame::allocate()
{
    for (int c = 0; c < 3; c++)
        planes[c].resize(c < planeCount() ? size_t(planeWidth(c)) * planeHeight(c) : 0);
}

uint64_t frameHash(const YuvFrame& frame)
{
    // Uses the 64-bit FNV offset basis and prime, with one step per 16-bit sample value rather
    // than per byte.
    uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < frame.planeCount(); c++) {
        for (uint16_t v : frame.planes[c]) {
            h = (h ^ v) * 1099511628211ull;
        }
    }
    return h;
}

const char* chromaFormatName(int chromaFormat)
{
    static const char* const names[] = { "4:0:0", "4:2:0", "4:2:2", "4:4:4" };
    return chromaFormat >= 0 && chromaFormat < 4 ? names[chromaFormat] : "unknown";
}

bool copyDecodedPicture(const TComPic& picture, YuvFrame& frame)
{
    const TComPicYuv* yuv = picture.reconstruction();
    if (!yuv)
        return false;
    const TComSPS& sps = picture.sps();
    const CroppingWindow& window = sps.conformanceWindow;
    frame.width = std::max(0, int(sps.picWidthInLumaSamples) - window.leftOffset - window.rightOffset);
    frame.height = std::max(0, int(sps.picHeightInLumaSamples) - window.topOffset - window.bottomOffset);
    frame.chromaFormat = int(yuv->chromaFormat());
    frame.bitDepth = std::max(sps.bitDepths[0], sps.bitDepths[1]);
    frame.allocate();
    for (int c = 0; c < frame.planeCount(); c++) {
        const int sx = yuv->shiftX(c), sy = yuv->shiftY(c);
        // Crop offsets are in luma samples and are shifted by the subsampling, so a left offset of
        // 8 starts 4:2:0 chroma at column 4.
        const Pel* origin
            = yuv->origin(c) + ptrdiff_t(window.topOffset >> sy) * yuv->stride(c) + (window.leftOffset >> sx);
        const int w = frame.planeWidth(c), h = frame.planeHeight(c);
        for (int y = 0; y < h; y++) {
            const Pel* row = origin + ptrdiff_t(y) * yuv->stride(c);
            uint16_t* out = frame.planes[c].data() + size_t(y) * w;
            for (int x = 0; x < w; x++)
                out[x] = uint16_t(row[x]);
        }
    }
    return true;
}
