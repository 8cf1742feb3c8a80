#include "view/collect/PictureToRgb.h"

#include <algorithm>

#include "common/TComPicYuv.h"

namespace {

inline uint8_t clip255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

Rgb8 convertSampleToRgb(int y, int cb, int cr, int shift)
{
    const int16_t yd = static_cast<int16_t>((y >> shift) - 16);
    const int16_t u = static_cast<int16_t>((cb >> shift) - 128);
    const int16_t v = static_cast<int16_t>((cr >> shift) - 128);
    const int32_t r = (298 * yd + 409 * v + 128) >> 8;
    const int32_t g = (298 * yd - 100 * u - 208 * v + 128) >> 8;
    const int32_t b = (298 * yd + 516 * u + 128) >> 8;
    return Rgb8 { clip255(r), clip255(g), clip255(b) };
}

void convertPictureToRgb(const TComPicYuv& yuv, int bitDepth, uint32_t* out, int lineWords)
{
    const int shift = std::clamp(bitDepth, 8, 16) - 8;
    const int width = yuv.width(COMPONENT_Y);
    const int height = yuv.height(COMPONENT_Y);
    const Pel* lumaRow = yuv.origin(COMPONENT_Y);
    const bool grey = yuv.chromaFormat() == CHROMA_400 || !yuv.origin(COMPONENT_Cb) || !yuv.origin(COMPONENT_Cr);
    const int sx = grey ? 0 : yuv.shiftX(COMPONENT_Cb);
    const int sy = grey ? 0 : yuv.shiftY(COMPONENT_Cb);
    const int mid = 128 << shift;
    for (int y = 0; y < height; ++y, lumaRow += yuv.stride(COMPONENT_Y)) {
        uint32_t* dst = out + static_cast<size_t>(y) * lineWords;
        const Pel* cbRow = grey ? nullptr : yuv.origin(COMPONENT_Cb) + (y >> sy) * yuv.stride(COMPONENT_Cb);
        const Pel* crRow = grey ? nullptr : yuv.origin(COMPONENT_Cr) + (y >> sy) * yuv.stride(COMPONENT_Cr);
        for (int x = 0; x < width; ++x) {
            const int cb = grey ? mid : cbRow[x >> sx];
            const int cr = grey ? mid : crRow[x >> sx];
            const Rgb8 c = convertSampleToRgb(lumaRow[x], cb, cr, shift);
            dst[x] = 0xff000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        }
    }
}
