#include "view/collect/PictureToRgb.h"

#include <algorithm>
#include <vector>

#include "common/TComPicYuv.h"

namespace {

inline uint8_t clip255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t toPixel(int y, int cb, int cr, int shift)
{
    const int yd = static_cast<int16_t>((y >> shift) - 16);
    const int u = static_cast<int16_t>((cb >> shift) - 128);
    const int v = static_cast<int16_t>((cr >> shift) - 128);
    const int r = (298 * yd + 409 * v + 128) >> 8;
    const int g = (298 * yd - 100 * u - 208 * v + 128) >> 8;
    const int b = (298 * yd + 516 * u + 128) >> 8;
    return 0xff000000u | (uint32_t(clip255(r)) << 16) | (uint32_t(clip255(g)) << 8) | clip255(b);
}

// Chroma terms of one row, one entry per luma sample.
struct ChromaTerms {
    std::vector<int32_t> r, g, b;
};

void fillChromaTerms(const Pel* cb, const Pel* cr, int width, int sx, int shift, ChromaTerms& t)
{
    for (int x = 0; x < width; ++x) {
        const int u = static_cast<int16_t>((cb[x >> sx] >> shift) - 128);
        const int v = static_cast<int16_t>((cr[x >> sx] >> shift) - 128);
        t.r[x] = 409 * v;
        t.g[x] = -100 * u - 208 * v;
        t.b[x] = 516 * u;
    }
}

// Same arithmetic as toPixel, split so the loop has no indexing but x.
void convertRow(const Pel* luma, const ChromaTerms& t, int width, int shift, uint32_t* dst)
{
    const int32_t* tr = t.r.data();
    const int32_t* tg = t.g.data();
    const int32_t* tb = t.b.data();
    for (int x = 0; x < width; ++x) {
        const int l = 298 * static_cast<int16_t>((luma[x] >> shift) - 16) + 128;
        const int r = (l + tr[x]) >> 8;
        const int g = (l + tg[x]) >> 8;
        const int b = (l + tb[x]) >> 8;
        dst[x] = 0xff000000u | (uint32_t(clip255(r)) << 16) | (uint32_t(clip255(g)) << 8) | clip255(b);
    }
}

} // namespace

Rgb8 convertSampleToRgb(int y, int cb, int cr, int shift)
{
    const uint32_t pixel = toPixel(y, cb, cr, shift);
    return Rgb8 { uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel) };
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
    const size_t count = size_t(std::max(width, 0));
    ChromaTerms terms { std::vector<int32_t>(count), std::vector<int32_t>(count), std::vector<int32_t>(count) };
    // Grey: chroma at its mid value, so every chroma term is 0.
    for (int y = 0; y < height; ++y, lumaRow += yuv.stride(COMPONENT_Y)) {
        if (!grey && (y == 0 || (y >> sy) != ((y - 1) >> sy))) {
            fillChromaTerms(yuv.origin(COMPONENT_Cb) + (y >> sy) * yuv.stride(COMPONENT_Cb),
                yuv.origin(COMPONENT_Cr) + (y >> sy) * yuv.stride(COMPONENT_Cr), width, sx, shift, terms);
        }
        convertRow(lumaRow, terms, width, shift, out + static_cast<size_t>(y) * lineWords);
    }
}
