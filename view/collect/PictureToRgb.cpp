/*
 * Converts a decoded YUV picture into 0xffRRGGBB words with integer arithmetic.
 * convertPictureToRgb fills one Layout with the bit-depth shift, the luma size, the chroma
 * subsampling and a grey flag. It then splits the rows into even-sized bands, converts the first
 * band on the calling thread and the others on helper threads, and joins them all before
 * returning. convertBand sends a band either to the AVX2 row kernel, with toPixel finishing each
 * row's tail, or to a templated plain path. The plain path computes chroma terms once per chroma
 * row and reuses them for every luma row that shares that row.
 */
#include "view/collect/PictureToRgb.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "common/TComPicYuv.h"
#include "dsp/DspContext.h"
#include "view/collect/PictureToRgbRows.h"

namespace {

inline uint8_t clip255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Worked example at 8 bits (shift 0): y 235 with cb = cr = 128 gives yd 219 and u = v = 0, so r =
// (298*219 + 128) >> 8 = 255, which is white; y 16 gives 0, which is black.
inline uint32_t toPixel(int y, int cb, int cr, int shift)
{
    // The int16_t casts keep each difference in 16 bits, as in the AVX2 kernel's lanes.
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

// With kShift >= 0 the shift is a compile-time constant; kShift -1 uses the runtime shift.
template <int kShift> inline int shifted(Pel sample, int shift)
{
    return kShift >= 0 ? sample >> kShift : sample >> shift;
}

// kShift is the shift when known at compile time (8-bit: 0), -1 otherwise.
template <int kShift>
void fillChromaTerms(const Pel* cb, const Pel* cr, int width, int sx, int shift, ChromaTerms& t)
{
    int32_t* tr = t.r.data();
    int32_t* tg = t.g.data();
    int32_t* tb = t.b.data();
    // sx 1 takes chroma index x >> 1, so luma columns 0 and 1 both read chroma column 0; otherwise
    // each column reads its own chroma sample.
    if (sx == 1) {
        for (int x = 0; x < width; ++x) {
            const int u = static_cast<int16_t>(shifted<kShift>(cb[x >> 1], shift) - 128);
            const int v = static_cast<int16_t>(shifted<kShift>(cr[x >> 1], shift) - 128);
            tr[x] = 409 * v;
            tg[x] = -100 * u - 208 * v;
            tb[x] = 516 * u;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const int u = static_cast<int16_t>(shifted<kShift>(cb[x], shift) - 128);
        const int v = static_cast<int16_t>(shifted<kShift>(cr[x], shift) - 128);
        tr[x] = 409 * v;
        tg[x] = -100 * u - 208 * v;
        tb[x] = 516 * u;
    }
}

// Does the same clamping as clip255, but with min and max instead of branches, so the row loop
// stays vectorisable.
inline uint32_t clamp255(int v) { return uint32_t(std::min(std::max(v, 0), 255)); }

// Same arithmetic as toPixel, in a branch-free run the compiler vectorises.
template <int kShift>
void convertRow(const Pel* luma, const ChromaTerms& t, int width, int shift, uint32_t* dst)
{
    const int32_t* tr = t.r.data();
    const int32_t* tg = t.g.data();
    const int32_t* tb = t.b.data();
    for (int x = 0; x < width; ++x) {
        // Adds the +128 rounding once here, so each channel is (l + term) >> 8, exactly as in
        // toPixel.
        const int l = 298 * static_cast<int16_t>(shifted<kShift>(luma[x], shift) - 16) + 128;
        const uint32_t r = clamp255((l + tr[x]) >> 8);
        const uint32_t g = clamp255((l + tg[x]) >> 8);
        const uint32_t b = clamp255((l + tb[x]) >> 8);
        dst[x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
}

// All band threads read the same Layout through std::cref, so it must stay alive until the joins
// in convertPictureToRgb.
struct Layout {
    int shift, width, height, sx, sy;
    bool grey;
    RgbKernel kernel;
};

// Rows [y0, y1) through a row kernel, the rest of each row per pixel.
void convertRowsWith(int (*kernel)(const RgbRow&), const TComPicYuv& yuv, const Layout& l, uint32_t* out,
    int lineWords, int y0, int y1)
{
    // After the shift, mid becomes 128, so grey chroma differences are 0; for example, 10-bit
    // gives 512 >> 2 = 128.
    const int mid = 128 << l.shift;
    for (int y = y0; y < y1; ++y) {
        RgbRow row;
        row.luma = yuv.origin(COMPONENT_Y) + ptrdiff_t(y) * yuv.stride(COMPONENT_Y);
        row.cb
            = l.grey ? nullptr : yuv.origin(COMPONENT_Cb) + ptrdiff_t(y >> l.sy) * yuv.stride(COMPONENT_Cb);
        row.cr
            = l.grey ? nullptr : yuv.origin(COMPONENT_Cr) + ptrdiff_t(y >> l.sy) * yuv.stride(COMPONENT_Cr);
        row.width = l.width;
        row.sx = l.sx;
        row.shift = l.shift;
        row.out = out + size_t(y) * lineWords;
        // The kernel returns how many leading pixels it wrote, a multiple of 16; width 1000 leaves
        // columns 992..999 for toPixel.
        for (int x = kernel(row); x < l.width; ++x)
            row.out[x] = toPixel(
                row.luma[x], l.grey ? mid : row.cb[x >> l.sx], l.grey ? mid : row.cr[x >> l.sx], l.shift);
    }
}

// Rows [y0, y1) of the picture.
template <int kShift>
void convertRows(const TComPicYuv& yuv, const Layout& l, uint32_t* out, int lineWords, int y0, int y1)
{
    // The vectors start zeroed, and grey pictures never refill them.
    const size_t count = size_t(std::max(l.width, 0));
    // Grey: chroma at its mid value, so every chroma term is 0.
    ChromaTerms terms { std::vector<int32_t>(count), std::vector<int32_t>(count),
        std::vector<int32_t>(count) };
    const Pel* lumaRow = yuv.origin(COMPONENT_Y) + ptrdiff_t(y0) * yuv.stride(COMPONENT_Y);
    for (int y = y0; y < y1; ++y, lumaRow += yuv.stride(COMPONENT_Y)) {
        // Refills only when the chroma row changes: with sy 1, rows 2k and 2k+1 share chroma row
        // k. The first row of a band always refills.
        if (!l.grey && (y == y0 || (y >> l.sy) != ((y - 1) >> l.sy))) {
            fillChromaTerms<kShift>(yuv.origin(COMPONENT_Cb) + (y >> l.sy) * yuv.stride(COMPONENT_Cb),
                yuv.origin(COMPONENT_Cr) + (y >> l.sy) * yuv.stride(COMPONENT_Cr), l.width, l.sx, l.shift,
                terms);
        }
        convertRow<kShift>(lumaRow, terms, l.width, l.shift, out + static_cast<size_t>(y) * lineWords);
    }
}

void convertBand(const TComPicYuv& yuv, const Layout& l, uint32_t* out, int lineWords, int y0, int y1)
{
#if defined(ZENTRAVE_RGB_AVX2)
    if (l.kernel == RgbKernel::Avx2)
        return convertRowsWith(convertRgbRowAvx2, yuv, l, out, lineWords, y0, y1);
#endif
    // Shifts 0 (8-bit) and 2 (10-bit) get compile-time shifts; every other depth uses the runtime
    // shift.
    if (l.shift == 0)
        convertRows<0>(yuv, l, out, lineWords, y0, y1);
    else if (l.shift == 2)
        convertRows<2>(yuv, l, out, lineWords, y0, y1);
    else
        convertRows<-1>(yuv, l, out, lineWords, y0, y1);
}

} // namespace

Rgb8 convertSampleToRgb(int y, int cb, int cr, int shift)
{
    const uint32_t pixel = toPixel(y, cb, cr, shift);
    return Rgb8 { uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel) };
}

RgbKernel bestRgbKernel()
{
#if defined(ZENTRAVE_RGB_AVX2)
    // The function-local static runs the CPU check once, on the first call.
    static const RgbKernel best = dspCpuLevel() >= DspLevel::Avx2 ? RgbKernel::Avx2 : RgbKernel::Plain;
    return best;
#else
    return RgbKernel::Plain;
#endif
}

void convertPictureToRgb(
    const TComPicYuv& yuv, int bitDepth, uint32_t* out, int lineWords, int threads, RgbKernel kernel)
{
    Layout l;
    // Keeps Avx2 only when it was requested and the processor supports it.
    l.kernel = kernel == RgbKernel::Avx2 && bestRgbKernel() == RgbKernel::Avx2 ? RgbKernel::Avx2
                                                                               : RgbKernel::Plain;
    // Bit depth 10 gives shift 2; depth 4 clamps to 8 (shift 0); depth 20 clamps to 16 (shift 8).
    l.shift = std::clamp(bitDepth, 8, 16) - 8;
    l.width = yuv.width(COMPONENT_Y);
    l.height = yuv.height(COMPONENT_Y);
    l.grey = yuv.chromaFormat() == CHROMA_400 || !yuv.origin(COMPONENT_Cb) || !yuv.origin(COMPONENT_Cr);
    l.sx = l.grey ? 0 : yuv.shiftX(COMPONENT_Cb);
    l.sy = l.grey ? 0 : yuv.shiftY(COMPONENT_Cb);
    if (l.height <= 0)
        return;

    // Bands of at least 64 rows; each starts on a chroma row.
    if (threads <= 0)
        threads = int(std::min(std::thread::hardware_concurrency(), 8u));
    // Keeps at least 64 rows per thread: height 100 gives 1 thread, and height 1080 with 8 threads
    // stays at 8.
    threads = std::max(1, std::min(threads, l.height / 64));
    std::vector<std::thread> helpers;
    // Rounds the band size up to even so every band starts on a chroma row: 1080 rows on 8 threads
    // gives 135, which becomes 136, so the bands start at 0, 136, …, 952.
    const int band = ((l.height + threads - 1) / threads + 1) & ~1;
    // Helper threads take every band after the first; the joins below keep yuv and l valid while
    // they run.
    for (int y0 = band; y0 < l.height; y0 += band)
        helpers.emplace_back(
            convertBand, std::cref(yuv), std::cref(l), out, lineWords, y0, std::min(y0 + band, l.height));
    convertBand(yuv, l, out, lineWords, 0, std::min(band, l.height));
    for (std::thread& helper : helpers)
        helper.join();
}
