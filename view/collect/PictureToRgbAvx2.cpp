// The conversion's row kernel on 256-bit registers: samples in 16-bit
// lanes, each colour sums pair products in 32 bits, saturating packs clamp
// to 0..255.

#include "view/collect/PictureToRgbRows.h"

#include <immintrin.h>

namespace {

// Pairs of 16-bit factors, low one first.
inline __m256i pair(int low, int high)
{
    return _mm256_set1_epi32(int(uint32_t(uint16_t(low)) | (uint32_t(high) << 16)));
}

inline __m256i load16(const Pel* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Chroma minus 128 for 16 luma pixels from x on.
inline __m256i loadChroma(const Pel* c, int x, int sx, __m128i shift)
{
    if (sx == 0)
        return _mm256_sub_epi16(_mm256_sra_epi16(load16(c + x), shift), _mm256_set1_epi16(128));
    const __m128i half
        = _mm_sub_epi16(_mm_sra_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + (x >> 1))), shift),
            _mm_set1_epi16(128));
    return _mm256_set_m128i(_mm_unpackhi_epi16(half, half), _mm_unpacklo_epi16(half, half));
}

// (sum + 128) >> 8 saturated to 16 bits, the two halves from the per-lane
// low and high unpacks: the pack puts the pixels back in order.
inline __m256i finish(__m256i lo, __m256i hi)
{
    const __m256i bias = _mm256_set1_epi32(128);
    return _mm256_packs_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(lo, bias), 8), _mm256_srai_epi32(_mm256_add_epi32(hi, bias), 8));
}

inline __m256i products(__m256i a, __m256i b, __m256i k, bool high)
{
    return _mm256_madd_epi16(high ? _mm256_unpackhi_epi16(a, b) : _mm256_unpacklo_epi16(a, b), k);
}

} // namespace

int convertRgbRowAvx2(const RgbRow& row)
{
    const __m128i shift = _mm_cvtsi32_si128(row.shift);
    const __m256i kR = pair(298, 409); // luma, v
    const __m256i kG = pair(298, -100); // luma, u
    const __m256i kGv = pair(-208, 0); // v, none
    const __m256i kB = pair(298, 516); // luma, u
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi16(255);
    const bool grey = !row.cb || !row.cr;
    int x = 0;
    for (; x + 16 <= row.width; x += 16) {
        const __m256i yd
            = _mm256_sub_epi16(_mm256_sra_epi16(load16(row.luma + x), shift), _mm256_set1_epi16(16));
        const __m256i u = grey ? zero : loadChroma(row.cb, x, row.sx, shift);
        const __m256i v = grey ? zero : loadChroma(row.cr, x, row.sx, shift);
        const __m256i r = finish(products(yd, v, kR, false), products(yd, v, kR, true));
        const __m256i g = finish(_mm256_add_epi32(products(yd, u, kG, false), products(v, zero, kGv, false)),
            _mm256_add_epi32(products(yd, u, kG, true), products(v, zero, kGv, true)));
        const __m256i b = finish(products(yd, u, kB, false), products(yd, u, kB, true));
        // Bytes B G R 255: per lane, pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i br = _mm256_packus_epi16(b, r);
        const __m256i ga = _mm256_packus_epi16(g, alpha);
        const __m256i bg = _mm256_unpacklo_epi8(br, ga);
        const __m256i ra = _mm256_unpackhi_epi8(br, ga);
        const __m256i p0 = _mm256_unpacklo_epi16(bg, ra);
        const __m256i p1 = _mm256_unpackhi_epi16(bg, ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.out + x), _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(row.out + x + 8), _mm256_permute2x128_si256(p0, p1, 0x31));
    }
    return x;
}
