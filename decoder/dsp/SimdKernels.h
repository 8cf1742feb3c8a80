#pragma once
// SIMD kernels written once over a vector-traits type, included inside an
// anonymous namespace by each per-level source file (Kernels_sse4.cpp,
// Kernels_avx2.cpp) after it defines VMain, its widest traits. Rows are
// processed in VMain runs, then 8, 4, 2 and 1 samples (V128, V64, V32, V16),
// so no kernel reads or writes outside the block.
//
// Needs the 128-bit traits below; uses nothing of the standard library, so
// that no inline function is compiled with these flags outside this file.

struct V128 {
    using R = __m128i;
    static constexpr int kLanes = 8;
    static R load(const Pel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(Pel* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static R set16(int v) { return _mm_set1_epi16(short(v)); }
    static R set32(int v) { return _mm_set1_epi32(v); }
    static R pair16(int lo, int hi)
    {
        return _mm_set1_epi32(int((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
    }
    static R add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R adds16(R a, R b) { return _mm_adds_epi16(a, b); }
    static R sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R madd(R a, R b) { return _mm_madd_epi16(a, b); }
    static R mullo16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R lo16(R a, R b) { return _mm_unpacklo_epi16(a, b); }
    static R hi16(R a, R b) { return _mm_unpackhi_epi16(a, b); }
    static R packs32(R a, R b) { return _mm_packs_epi32(a, b); }
    static R min16(R a, R b) { return _mm_min_epi16(a, b); }
    static R max16(R a, R b) { return _mm_max_epi16(a, b); }
    static R cmpgt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
    static R cmpeq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    static R and_(R a, R b) { return _mm_and_si128(a, b); }
    static R sra32(R a, __m128i n) { return _mm_sra_epi32(a, n); }
    static R sra16(R a, __m128i n) { return _mm_sra_epi16(a, n); }
    static R sll16(R a, __m128i n) { return _mm_sll_epi16(a, n); }
    static R srl16(R a, __m128i n) { return _mm_srl_epi16(a, n); }
    static R sign16of32(R a) { return _mm_srai_epi32(_mm_slli_epi32(a, 16), 16); }
    static R shuffle(R table, R index) { return _mm_shuffle_epi8(table, index); }
    static R table(__m128i t) { return t; }
    static R packus16(R a, R b) { return _mm_packus_epi16(a, b); }
    // kLanes signed bytes at p, widened.
    static R widen8(const int8_t* p)
    {
        return _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static R maddubs(R a, R b) { return _mm_maddubs_epi16(a, b); }
    // Two runs of half the lanes, at p and q.
    static R loadPair(const Pel* p, const Pel* q)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
    }
    static void storePair(Pel* p, Pel* q, R v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_unpackhi_epi64(v, v));
    }
};
struct V64 : V128 {
    static constexpr int kLanes = 4;
    static R load(const Pel* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void store(Pel* p, R v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};
struct V32 : V128 {
    static constexpr int kLanes = 2;
    static R load(const Pel* p)
    {
        int v;
        __builtin_memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    static void store(Pel* p, R v)
    {
        const int w = _mm_cvtsi128_si32(v);
        __builtin_memcpy(p, &w, 4);
    }
};
struct V16 : V128 {
    static constexpr int kLanes = 1;
    static R load(const Pel* p) { return _mm_cvtsi32_si128(uint16_t(*p)); }
    static void store(Pel* p, R v) { *p = Pel(_mm_extract_epi16(v, 0)); }
};

// Calls f(V{}, x) over a row of width samples, widest runs first.
template <class F, class VM = VMain> inline void forRow(int width, F&& f)
{
    int x = 0;
    for (; x + VM::kLanes <= width; x += VM::kLanes)
        f(VM {}, x);
    if (x == width)
        return;
    if (VM::kLanes > 8)
        for (; x + 8 <= width; x += 8)
            f(V128 {}, x);
    if (x + 4 <= width) {
        f(V64 {}, x);
        x += 4;
    }
    if (x + 2 <= width) {
        f(V32 {}, x);
        x += 2;
    }
    if (x < width)
        f(V16 {}, x);
}

// Two rows of a block half as wide as Wide in one register: loads read a
// row and the one below it (srcStride on), stores write two rows (dstStride).
// The lane-wise operations and the in-lane unpack/pack pairs of the kernels
// keep the rows apart.
template <class Wide> struct RowPair : Wide {
    using R = typename Wide::R;
    static constexpr int kLanes = Wide::kLanes / 2;
    ptrdiff_t srcStride, dstStride;
    R load(const Pel* p) const { return Wide::loadPair(p, p + srcStride); }
    void store(Pel* p, R v) const { Wide::storePair(p, p + dstStride, v); }
};

inline __m128i shiftCount(int n) { return _mm_cvtsi32_si128(n); }

// ---- Interpolation ----

constexpr int kInternalOffset = 1 << 13;
inline int headRoomOf(int bitDepth) { return bitDepth >= 12 ? 2 : 14 - bitDepth; }

struct Rounding {
    int shift;
    int offset;
};
inline Rounding roundingOf(bool isFirst, bool isLast, int bitDepth)
{
    const int headRoom = headRoomOf(bitDepth);
    if (isFirst && isLast)
        return { 6, 1 << 5 };
    if (isFirst) {
        const int shift = 6 - headRoom;
        return { shift, -kInternalOffset * (1 << shift) };
    }
    if (isLast) {
        const int shift = 6 + headRoom;
        return { shift, (1 << (shift - 1)) + kInternalOffset * 64 };
    }
    return { 6, 0 };
}

// Sums of N taps for the V::kLanes samples at s (32-bit halves), final form
// clipped to [0, maxValue] or intermediate wrapped to 16 bits as a cast does.
template <class V, int N, bool Last>
inline void filterRun(const V& v, const Pel* s, ptrdiff_t step, Pel* d, const int32_t* pairs, int offset,
    __m128i shift, int maxValue)
{
    using R = typename V::R;
    R lo = V::set32(offset), hi = lo;
#pragma GCC unroll 8
    for (int j = 0; j < N / 2; j++) {
        const R a = v.load(s + 2 * j * step);
        const R b = v.load(s + (2 * j + 1) * step);
        const R pair = V::set32(pairs[j]);
        lo = V::add32(lo, V::madd(V::lo16(a, b), pair));
        hi = V::add32(hi, V::madd(V::hi16(a, b), pair));
    }
    lo = V::sra32(lo, shift);
    hi = V::sra32(hi, shift);
    R out;
    if (Last) {
        out = V::min16(V::max16(V::packs32(lo, hi), V::set16(0)), V::set16(maxValue));
    } else {
        out = V::packs32(V::sign16of32(lo), V::sign16of32(hi));
    }
    v.store(d, out);
}

// The same with 16-bit sums, for a first pass over 8-bit samples: every partial sum stays within
// 16 bits (and wraps as the C kernel's 16-bit sums do).
template <class V, int N, bool Last>
inline void filterRunNarrow(const V& v, const Pel* s, ptrdiff_t step, Pel* d, const int8_t* c, int offset,
    __m128i shift, int maxValue)
{
    using R = typename V::R;
    R sum = V::set16(offset);
#pragma GCC unroll 8
    for (int k = 0; k < N; k++)
        sum = V::add16(sum, V::mullo16(v.load(s + k * step), V::set16(c[k])));
    sum = V::sra16(sum, shift);
    if (Last)
        sum = V::min16(V::max16(sum, V::set16(0)), V::set16(maxValue));
    v.store(d, sum);
}

// Two output rows of a vertical pass at once (d and d + dstStride): the N + 1
// source rows they read are loaded once.
template <class V, int N, bool Last>
inline void filterTwoRowsV(const Pel* s, ptrdiff_t srcStride, Pel* d, ptrdiff_t dstStride,
    const int32_t* pairs, int offset, __m128i shift, int maxValue)
{
    using R = typename V::R;
    R r[N + 1];
#pragma GCC unroll 9
    for (int k = 0; k <= N; k++)
        r[k] = V::load(s + k * srcStride);
#pragma GCC unroll 2
    for (int row = 0; row < 2; row++) {
        R lo = V::set32(offset), hi = lo;
#pragma GCC unroll 4
        for (int j = 0; j < N / 2; j++) {
            const R pair = V::set32(pairs[j]);
            lo = V::add32(lo, V::madd(V::lo16(r[row + 2 * j], r[row + 2 * j + 1]), pair));
            hi = V::add32(hi, V::madd(V::hi16(r[row + 2 * j], r[row + 2 * j + 1]), pair));
        }
        lo = V::sra32(lo, shift);
        hi = V::sra32(hi, shift);
        R out;
        if (Last)
            out = V::min16(V::max16(V::packs32(lo, hi), V::set16(0)), V::set16(maxValue));
        else
            out = V::packs32(V::sign16of32(lo), V::sign16of32(hi));
        V::store(d + row * dstStride, out);
    }
}

// A horizontal first pass over 8-bit samples on bytes: each 128-bit lane makes
// 8 outputs from its samples t[0..7] and t[N-1..N+6] packed into 16 bytes
// (exactly the samples its taps read), byte pairs (t[i + 2j], t[i + 2j + 1])
// gathered by a shuffle per tap pair j and multiplied by (c[2j], c[2j + 1]).
// No tap pair's product sum saturates: |taps| add up to at most 58 + 17.
template <int N> struct BytePassIndex {
    int8_t bytes[N / 2][16];
    constexpr BytePassIndex()
        : bytes()
    {
        for (int j = 0; j < N / 2; j++)
            for (int i = 0; i < 8; i++)
                for (int h = 0; h < 2; h++) {
                    const int k = i + 2 * j + h;
                    bytes[j][2 * i + h] = int8_t(k < 8 ? k : k + 9 - N);
                }
    }
};
template <int N> constexpr BytePassIndex<N> kBytePassIndex {};

template <int N> struct BytePassTaps {
    __m128i index[N / 2];
    int16_t pair[N / 2];
    explicit BytePassTaps(const int8_t* c)
    {
        for (int j = 0; j < N / 2; j++) {
            index[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBytePassIndex<N>.bytes[j]));
            pair[j] = int16_t(uint16_t(uint8_t(c[2 * j])) | uint16_t(uint16_t(uint8_t(c[2 * j + 1])) << 8));
        }
    }
};

template <class V, int N, bool Last>
inline void filterRunBytes(
    const V& v, const Pel* s, Pel* d, const BytePassTaps<N>& taps, int offset, __m128i shift, int maxValue)
{
    using R = typename V::R;
    const R bytes = V::packus16(v.load(s), v.load(s + N - 1));
    R sum = V::set16(offset);
#pragma GCC unroll 8
    for (int j = 0; j < N / 2; j++)
        sum = V::add16(sum, V::maddubs(V::shuffle(bytes, V::table(taps.index[j])), V::set16(taps.pair[j])));
    sum = V::sra16(sum, shift);
    if (Last)
        sum = V::min16(V::max16(sum, V::set16(0)), V::set16(maxValue));
    v.store(d, sum);
}

// Calls f(v, s, d) over the rows of a block at src and dst: runs of a row as
// forRow gives them, or two rows per run through RowPair when the block is
// half a register (or 4 samples) wide.
template <class F, class VM = VMain>
inline void forRows(
    const Pel* src, ptrdiff_t srcStride, Pel* dst, ptrdiff_t dstStride, int width, int height, F&& f)
{
    int y = 0;
    auto pairs = [&](auto wide) {
        const RowPair<decltype(wide)> v { {}, srcStride, dstStride };
        for (; y + 2 <= height; y += 2) {
            f(v, src, dst);
            src += 2 * srcStride;
            dst += 2 * dstStride;
        }
    };
    if (width * 2 == VM::kLanes)
        pairs(VM {});
    else if (width == 4)
        pairs(V128 {});
    if (width % VM::kLanes == 0) {
        // Whole runs only: no tail tests per row.
        for (; y < height; y++) {
            for (int x = 0; x < width; x += VM::kLanes)
                f(VM {}, src + x, dst + x);
            src += srcStride;
            dst += dstStride;
        }
        return;
    }
    for (; y < height; y++) {
        forRow(width, [&](auto v, int x) { f(v, src + x, dst + x); });
        src += srcStride;
        dst += dstStride;
    }
}

template <int N, bool Vertical, bool First, bool Last, class VM = VMain>
void filterPass(const Pel* src, ptrdiff_t srcStride, Pel* dst, ptrdiff_t dstStride, int width, int height,
    const int8_t* coeff, int bitDepth)
{
    const Rounding rounding = roundingOf(First, Last, bitDepth);
    const __m128i shift = shiftCount(rounding.shift);
    const int maxValue = (1 << bitDepth) - 1;
    const ptrdiff_t step = Vertical ? srcStride : 1;
    src -= (N / 2 - 1) * step;
    const bool narrow = First && bitDepth == 8;
    if (narrow && !Vertical) {
        const BytePassTaps<N> taps(coeff);
        forRows(src, srcStride, dst, dstStride, width, height, [&](auto v, const Pel* s, Pel* d) {
            using V = decltype(v);
            if constexpr (V::kLanes >= 8)
                filterRunBytes<V, N, Last>(v, s, d, taps, rounding.offset, shift, maxValue);
            else
                filterRunNarrow<V, N, Last>(v, s, 1, d, coeff, rounding.offset, shift, maxValue);
        });
        return;
    }
    if (narrow) {
        forRows(src, srcStride, dst, dstStride, width, height, [&](auto v, const Pel* s, Pel* d) {
            filterRunNarrow<decltype(v), N, Last>(v, s, step, d, coeff, rounding.offset, shift, maxValue);
        });
        return;
    }
    // (c[2j], c[2j + 1]) as the 16-bit halves of one 32-bit lane.
    int32_t pairs[N / 2];
    for (int j = 0; j < N / 2; j++)
        pairs[j] = int32_t(uint32_t(uint16_t(coeff[2 * j])) | (uint32_t(uint16_t(coeff[2 * j + 1])) << 16));
    if (Vertical && width % VM::kLanes == 0) {
        for (; height >= 2; height -= 2) {
            for (int x = 0; x < width; x += VM::kLanes)
                filterTwoRowsV<VM, N, Last>(
                    src + x, srcStride, dst + x, dstStride, pairs, rounding.offset, shift, maxValue);
            src += 2 * srcStride;
            dst += 2 * dstStride;
        }
    }
    forRows(src, srcStride, dst, dstStride, width, height, [&](auto v, const Pel* s, Pel* d) {
        filterRun<decltype(v), N, Last>(v, s, step, d, pairs, rounding.offset, shift, maxValue);
    });
}

template <bool Intermediate>
void copyPass(
    const Pel* src, ptrdiff_t srcStride, Pel* dst, ptrdiff_t dstStride, int width, int height, int bitDepth)
{
    const __m128i headRoom = shiftCount(headRoomOf(bitDepth));
    forRows(src, srcStride, dst, dstStride, width, height, [&](auto v, const Pel* s, Pel* d) {
        using V = decltype(v);
        typename V::R a = v.load(s);
        if (Intermediate)
            a = V::sub16(V::sll16(a, headRoom), V::set16(kInternalOffset));
        v.store(d, a);
    });
}

template <int N, int Kind, bool Intermediate>
void put(Pel* dst, ptrdiff_t dstStride, const Pel* src, ptrdiff_t srcStride, int width, int height,
    const int8_t* coeffX, const int8_t* coeffY, int bitDepth)
{
    if (Kind == MC_COPY) {
        copyPass<Intermediate>(src, srcStride, dst, dstStride, width, height, bitDepth);
    } else if (Kind == MC_H) {
        filterPass<N, false, true, !Intermediate>(
            src, srcStride, dst, dstStride, width, height, coeffX, bitDepth);
    } else if (Kind == MC_V) {
        filterPass<N, true, true, !Intermediate>(
            src, srcStride, dst, dstStride, width, height, coeffY, bitDepth);
    } else {
        alignas(32) Pel buffer[kMcMaxBlock * (kMcMaxBlock + N - 1)];
        const int rows = height + N - 1;
        filterPass<N, false, true, false>(
            src - (N / 2 - 1) * srcStride, srcStride, buffer, width, width, rows, coeffX, bitDepth);
        filterPass<N, true, false, !Intermediate>(
            buffer + (N / 2 - 1) * width, width, dst, dstStride, width, height, coeffY, bitDepth);
    }
}

template <int N> void fillPut(McPutFn (&table)[4][2])
{
    table[MC_COPY][0] = put<N, MC_COPY, false>;
    table[MC_COPY][1] = put<N, MC_COPY, true>;
    table[MC_H][0] = put<N, MC_H, false>;
    table[MC_H][1] = put<N, MC_H, true>;
    table[MC_V][0] = put<N, MC_V, false>;
    table[MC_V][1] = put<N, MC_V, true>;
    table[MC_HV][0] = put<N, MC_HV, false>;
    table[MC_HV][1] = put<N, MC_HV, true>;
}

// ---- Combination of predictions ----

// Clips the 32-bit halves (after the shift) to [0, maxValue] and stores them.
template <class V>
inline void storeClipped(const V& v, Pel* d, typename V::R lo, typename V::R hi, __m128i shift, int maxValue)
{
    const typename V::R packed = V::packs32(V::sra32(lo, shift), V::sra32(hi, shift));
    v.store(d, V::min16(V::max16(packed, V::set16(0)), V::set16(maxValue)));
}

void avgUni(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth)
{
    const int shift = headRoomOf(bitDepth);
    const int round = (1 << (shift - 1)) + kInternalOffset;
    const __m128i count = shiftCount(shift);
    const int maxValue = (1 << bitDepth) - 1;
    forRows(src, srcStride, dst, dstStride, width, height, [&](auto v, const Pel* s, Pel* d) {
        using V = decltype(v);
        const typename V::R a = v.load(s), one = V::set16(1), k = V::pair16(1, round);
        storeClipped(v, d, V::madd(V::lo16(a, one), k), V::madd(V::hi16(a, one), k), count, maxValue);
    });
}

void avgBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst, int dstStride,
    int width, int height, int bitDepth)
{
    const int shift = headRoomOf(bitDepth) + 1;
    const int round = (1 << (shift - 1)) + 2 * kInternalOffset;
    const __m128i count = shiftCount(shift);
    const int maxValue = (1 << bitDepth) - 1;
    for (int y = 0; y < height; y++) {
        forRow(width, [&](auto v, int x) {
            using V = decltype(v);
            const typename V::R a = V::load(src0 + x), b = V::load(src1 + x), ones = V::set16(1);
            const typename V::R r = V::set32(round);
            storeClipped(v, dst + x, V::add32(V::madd(V::lo16(a, b), ones), r),
                V::add32(V::madd(V::hi16(a, b), ones), r), count, maxValue);
        });
        src0 += src0Stride;
        src1 += src1Stride;
        dst += dstStride;
    }
}

void weightUni(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    const WeightParams& wp, int bitDepth)
{
    const int log2Wd = wp.log2Denom + headRoomOf(bitDepth);
    // ((a + bias) * w + round) >> log2Wd, then + offset: the bias folds into the rounding term.
    const int round = (log2Wd >= 1 ? 1 << (log2Wd - 1) : 0) + kInternalOffset * wp.weight;
    const __m128i count = shiftCount(log2Wd);
    const int maxValue = (1 << bitDepth) - 1;
    const int weight = wp.weight, offset = wp.offset;
    forRows(src, srcStride, dst, dstStride, width, height, [&](auto v, const Pel* s, Pel* d) {
        using V = decltype(v);
        using R = typename V::R;
        const R a = v.load(s), zero = V::set16(0), w = V::pair16(weight, 0);
        const R r = V::set32(round), o = V::set32(offset);
        const R lo = V::add32(V::sra32(V::add32(V::madd(V::lo16(a, zero), w), r), count), o);
        const R hi = V::add32(V::sra32(V::add32(V::madd(V::hi16(a, zero), w), r), count), o);
        storeClipped(v, d, lo, hi, shiftCount(0), maxValue);
    });
}

void weightBi(const Pel* src0, int src0Stride, const Pel* src1, int src1Stride, Pel* dst, int dstStride,
    int width, int height, const WeightParams& wp0, const WeightParams& wp1, int bitDepth)
{
    const int log2Wd = wp0.log2Denom + headRoomOf(bitDepth);
    const int offset
        = (wp0.offset + wp1.offset + 1) * (1 << log2Wd) + kInternalOffset * (wp0.weight + wp1.weight);
    const __m128i count = shiftCount(log2Wd + 1);
    const int maxValue = (1 << bitDepth) - 1;
    const int w0 = wp0.weight, w1 = wp1.weight;
    for (int y = 0; y < height; y++) {
        forRow(width, [&](auto v, int x) {
            using V = decltype(v);
            using R = typename V::R;
            const R a = V::load(src0 + x), b = V::load(src1 + x), w = V::pair16(w0, w1), o = V::set32(offset);
            storeClipped(v, dst + x, V::add32(V::madd(V::lo16(a, b), w), o),
                V::add32(V::madd(V::hi16(a, b), w), o), count, maxValue);
        });
        src0 += src0Stride;
        src1 += src1Stride;
        dst += dstStride;
    }
}

// ---- Residual ----

// Twice: the picture is another buffer than the prediction.
template <bool Twice>
void addResidualRows(Pel* pred, ptrdiff_t predStride, const Pel* res, ptrdiff_t resStride, Pel* picture,
    ptrdiff_t pictureStride, int width, int height, int maxValue)
{
    for (int y = 0; y < height; y++) {
        forRow(width, [&](auto v, int x) {
            using V = decltype(v);
            // A saturated sum clips to the same value as the exact one.
            const typename V::R sum = V::adds16(V::load(pred + x), V::load(res + x));
            const typename V::R out = V::min16(V::max16(sum, V::set16(0)), V::set16(maxValue));
            V::store(pred + x, out);
            if (Twice)
                V::store(picture + x, out);
        });
        pred += predStride;
        res += resStride;
        picture += pictureStride;
    }
}

void addResidual(Pel* pred, ptrdiff_t predStride, const Pel* res, ptrdiff_t resStride, Pel* picture,
    ptrdiff_t pictureStride, int width, int height, int maxValue)
{
    if (pred == picture && predStride == pictureStride)
        addResidualRows<false>(
            pred, predStride, res, resStride, picture, pictureStride, width, height, maxValue);
    else
        addResidualRows<true>(
            pred, predStride, res, resStride, picture, pictureStride, width, height, maxValue);
}

// ---- SAO ----

inline bool fitsOffset(int v) { return v >= -16384 && v <= 16383; }

void saoEdgeRun(const Pel* s, ptrdiff_t offset0, ptrdiff_t offset1, Pel* d, int count, const int offsetVal[5],
    int maxValue)
{
    // Offsets by raw index 2 + sign(s - a) + sign(s - b), looked up with a byte shuffle.
    const __m128i table = _mm_setr_epi16(
        short(offsetVal[1]), short(offsetVal[2]), 0, short(offsetVal[3]), short(offsetVal[4]), 0, 0, 0);
    forRow(count, [&](auto v, int x) {
        using V = decltype(v);
        using R = typename V::R;
        const R cur = V::load(s + x), a = V::load(s + x + offset0), b = V::load(s + x + offset1);
        const R signA = V::sub16(V::cmpgt16(a, cur), V::cmpgt16(cur, a));
        const R signB = V::sub16(V::cmpgt16(b, cur), V::cmpgt16(cur, b));
        const R raw = V::add16(V::add16(signA, signB), V::set16(2));
        const R index = V::add16(V::mullo16(raw, V::set16(0x0202)), V::set16(0x0100));
        const R offset = V::shuffle(V::table(table), index);
        V::store(d + x, V::min16(V::max16(V::add16(cur, offset), V::set16(0)), V::set16(maxValue)));
    });
}

void saoEdge(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int edgeClass,
    const int offsetVal[5], int bitDepth, const SaoNeighbours& neighbours, const uint8_t* keepMask,
    int maskStride)
{
    bool fits = bitDepth <= 14;
    for (int k = 1; k < 5; k++)
        fits = fits && fitsOffset(offsetVal[k]);
    saoEdgeOffsetWithRuns(fits ? saoEdgeRun : saoEdgeRunC, src, srcStride, dst, dstStride, width, height,
        edgeClass, offsetVal, bitDepth, neighbours, keepMask, maskStride);
}

void saoBand(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
    const int bandOffset[kSaoBands], int bitDepth, const uint8_t* keepMask, int maskStride)
{
    int bands[kSaoBands], offsets[kSaoBands], used = 0;
    bool fits = bitDepth <= 14 && bitDepth >= 5;
    for (int b = 0; b < kSaoBands; b++) {
        if (bandOffset[b] == 0)
            continue;
        fits = fits && fitsOffset(bandOffset[b]);
        bands[used] = b;
        offsets[used++] = bandOffset[b];
    }
    if (keepMask || !fits) {
        saoBandOffset(
            src, srcStride, dst, dstStride, width, height, bandOffset, bitDepth, keepMask, maskStride);
        return;
    }
    const __m128i shift = shiftCount(bitDepth - 5);
    const int maxValue = (1 << bitDepth) - 1;
    for (int y = 0; y < height; y++) {
        forRow(width, [&](auto v, int x) {
            using V = decltype(v);
            using R = typename V::R;
            const R s = V::load(src + x);
            const R band = V::and_(V::srl16(s, shift), V::set16(kSaoBands - 1));
            R offset = V::set16(0);
            for (int k = 0; k < used; k++)
                offset
                    = V::add16(offset, V::and_(V::cmpeq16(band, V::set16(bands[k])), V::set16(offsets[k])));
            V::store(dst + x, V::min16(V::max16(V::add16(s, offset), V::set16(0)), V::set16(maxValue)));
        });
        src += srcStride;
        dst += dstStride;
    }
}

// ---- Inverse transforms ----
//
// Both stages as sums of 16-bit pair products, vectors over the output
// samples: out[i] = sum over k of in[k] * M[k][i], two k at a time, with
// (in[k], in[k + 1]) broadcast and (M[k][i], M[k + 1][i]) interleaved. The
// vertical stage runs once per non-zero coefficient column and writes that
// column of the intermediate as a row; the horizontal stage runs once per
// residual row. Exact integer sums as in the C entry; the intermediate clip
// to 16 bits is the saturation of the pack. Coefficients must fit 16 bits,
// which they do without extended precision.

constexpr int kTxStride = 40; // 16-bit scratch rows: 32 samples and one 8-lane overrun

template <bool C, class A, class B> struct PickType {
    using T = A;
};
template <class A, class B> struct PickType<false, A, B> {
    using T = B;
};

// (M[k][i], M[k + 1][i]) for every k pair below pairs and run of V::kLanes
// i (4 for N = 4), V the widest traits a line of N outputs fills.
template <int N, class VM = VMain> struct TransformBasis {
    using V = typename PickType<(N >= VM::kLanes), VM, V128>::T;
    using R = typename V::R;
    static constexpr int kRun = N < 8 ? 4 : V::kLanes;
    static constexpr int kGroups = N / kRun;
    R v[N / 2][kGroups][2];
    TransformBasis(const int8_t* m, int pairs)
    {
        for (int kp = 0; kp < pairs; kp++) {
            const int8_t* r0 = m + 2 * kp * N;
            const int8_t* r1 = r0 + N;
            for (int g = 0; g < kGroups; g++) {
                R a, b;
                if constexpr (N < 8) {
                    int w0, w1;
                    __builtin_memcpy(&w0, r0, 4);
                    __builtin_memcpy(&w1, r1, 4);
                    a = _mm_cvtepi8_epi16(_mm_cvtsi32_si128(w0));
                    b = _mm_cvtepi8_epi16(_mm_cvtsi32_si128(w1));
                } else {
                    a = V::widen8(r0 + g * kRun);
                    b = V::widen8(r1 + g * kRun);
                }
                v[kp][g][0] = V::lo16(a, b);
                v[kp][g][1] = V::hi16(a, b);
            }
        }
    }
};

// One output line: sum over k pairs below pairs of in[kp * inStride] (a
// (in[k], in[k+1]) 32-bit pair) times the basis, (sum + round) >> shift
// saturated to 16 bits, N samples at out. The in-lane unpacks of the basis
// and the pack put the outputs back in order.
template <int N>
inline void transformLine(const TransformBasis<N>& basis, const int32_t* in, ptrdiff_t inStride, int pairs,
    int round, __m128i count, int16_t* out)
{
    using B = TransformBasis<N>;
    using V = typename B::V;
    using R = typename B::R;
#pragma GCC unroll 4
    for (int g = 0; g < B::kGroups; g++) {
        R acc0 = V::set32(round), acc1 = acc0;
#pragma GCC unroll 4
        for (int kp = 0; kp < pairs; kp++) {
            const R p = V::set32(in[kp * inStride]);
            acc0 = V::add32(acc0, V::madd(p, basis.v[kp][g][0]));
            acc1 = V::add32(acc1, V::madd(p, basis.v[kp][g][1]));
        }
        const R v = V::packs32(V::sra32(acc0, count), V::sra32(acc1, count));
        if constexpr (N < 8)
            V64::store(out, v);
        else
            V::store(out + g * B::kRun, v);
    }
}

// (a[i], b[i]) as 32-bit pairs for i < count (a multiple of 4), at out.
inline void interleaveRows(const int16_t* a, const int16_t* b, int count, int32_t* out)
{
    for (int i = 0; i < count; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(x, y));
        if (i + 4 < count)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(x, y));
    }
}

template <int N, bool Dst>
void inverseTransform(TCoeff* block, Pel* residual, ptrdiff_t stride, int bitDepth, bool extendedPrecision,
    int width, int height)
{
    if (extendedPrecision) {
        inverseTransform2DSparse(block,
            N == 4        ? 2
                : N == 8  ? 3
                : N == 16 ? 4
                          : 5,
            Dst, bitDepth, true, width, height);
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) {
                const TCoeff v = block[y * N + x];
                residual[y * stride + x] = Pel(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
            }
        return;
    }
    width = width < 1 ? 1 : width > N ? N : width;
    height = height < 1 ? 1 : height > N ? N : height;
    bitDepth = bitDepth < 8 ? 8 : bitDepth > 16 ? 16 : bitDepth;
    const int8_t* m = Dst ? &g_dst4[0][0]
        : N == 4          ? &g_dct4[0][0]
        : N == 8          ? &g_dct8[0][0]
        : N == 16         ? &g_dct16[0][0]
                          : &g_dct32[0][0];
    const int rowPairs = (height + 1) / 2;
    const int colPairs = (width + 1) / 2;
    const int evenWidth = 2 * colPairs;
    const int cols = (width + 7) & ~7;
    const TransformBasis<N> basis(m, rowPairs > colPairs ? rowPairs : colPairs);

    // Coefficient row pairs of the non-zero corner:
    // across[kp][c] = (level[2kp][c], level[2kp + 1][c]), zero outside the
    // corner (the levels fit 16 bits, so the saturating pack keeps them).
    alignas(16) int16_t rows[2][kTxStride];
    alignas(16) int32_t across[16][kTxStride];
    const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (int kp = 0; kp < rowPairs; kp++) {
        for (int h = 0; h < 2; h++) {
            const int k = 2 * kp + h;
            for (int c = 0; c < cols; c += 8) {
                __m128i v = _mm_setzero_si128();
                if (k < height) {
                    if (N < 8) {
                        v = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k * N)),
                            _mm_setzero_si128());
                    } else {
                        const TCoeff* in = block + k * N + c;
                        v = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4)));
                    }
                    v = _mm_and_si128(v, _mm_cmpgt_epi16(_mm_set1_epi16(short(width - c)), lane));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[h] + c), v);
            }
        }
        interleaveRows(rows[0], rows[1], cols, across[kp]);
    }
    // Vertical stage: row c of the intermediate holds its column c.
    alignas(16) int16_t t[32 * kTxStride];
    const int round1 = 1 << 6;
    const __m128i count1 = _mm_cvtsi32_si128(7);
    for (int c = 0; c < evenWidth; c++)
        transformLine<N>(basis, &across[0][c], kTxStride, rowPairs, round1, count1, t + c * kTxStride);

    // Horizontal stage, row y of the residual from (t[k][y], t[k + 1][y]).
    alignas(16) int32_t pairs[16][kTxStride];
    for (int kp = 0; kp < colPairs; kp++)
        interleaveRows(t + 2 * kp * kTxStride, t + (2 * kp + 1) * kTxStride, N, pairs[kp]);
    const int shift = 20 - bitDepth;
    const int round2 = 1 << (shift - 1);
    const __m128i count2 = _mm_cvtsi32_si128(shift);
    for (int y = 0; y < N; y++)
        transformLine<N>(basis, &pairs[0][y], kTxStride, colPairs, round2, count2, residual + y * stride);
}

// ---- Deblocking ----

// The strong filter's condition on line 0 or 3, from its d, |p3 - p0| + |q0 - q3| and |p0 - q0|.
inline bool strongLumaLine(int dpq, int outer, int step, int beta, int tc)
{
    return 2 * dpq < (beta >> 2) && outer < (beta >> 3) && step < ((5 * tc + 1) >> 1);
}

// One luma segment of four lines as four 32-bit lanes per sample position
// p3..q3 (samples deeper than 12 bits): loaded directly for a horizontal edge,
// through a 4x4 transpose for a vertical one. Decisions on lines 0 and 3 as in the C entry; segments with
// a protected side go to the C entry.

struct LumaLines {
    __m128i p[4], q[4]; // p[i], q[i] of lines 0..3
};

inline void transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
    const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

// Low 16 bits of each 32-bit lane, as the scalar cast keeps them, in the low half.
inline __m128i truncate32to16(__m128i v)
{
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
}

inline __m128i load4(const Pel* s)
{
    return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
}

inline void store4(Pel* d, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), truncate32to16(v)); }

LumaLines loadLumaLines(const EdgeGeometry& edge)
{
    LumaLines l;
    if (edge.stepAlong == 1) {
#pragma GCC unroll 4
        for (int i = 0; i < 4; i++) {
            l.p[i] = load4(edge.q0 - (i + 1) * edge.stepAcross);
            l.q[i] = load4(edge.q0 + i * edge.stepAcross);
        }
        return l;
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        const __m128i row
            = _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge.q0 + k * edge.stepAlong - 4));
        l.p[k] = _mm_cvtepi16_epi32(row); // p3 p2 p1 p0
        l.q[k] = _mm_cvtepi16_epi32(_mm_srli_si128(row, 8)); // q0 q1 q2 q3
    }
    transpose4(l.p[0], l.p[1], l.p[2], l.p[3]); // now p[0] = p3 of every line
    transpose4(l.q[0], l.q[1], l.q[2], l.q[3]);
    __m128i t = l.p[0];
    l.p[0] = l.p[3];
    l.p[3] = t;
    t = l.p[1];
    l.p[1] = l.p[2];
    l.p[2] = t;
    return l;
}

// Writes p2..q2 of every line (p3 and q3 are never modified).
void storeLumaLines(const EdgeGeometry& edge, const LumaLines& l)
{
    if (edge.stepAlong == 1) {
#pragma GCC unroll 4
        for (int i = 0; i < 3; i++) {
            store4(edge.q0 - (i + 1) * edge.stepAcross, l.p[i]);
            store4(edge.q0 + i * edge.stepAcross, l.q[i]);
        }
        return;
    }
    __m128i p3 = l.p[3], p2 = l.p[2], p1 = l.p[1], p0 = l.p[0];
    __m128i q0 = l.q[0], q1 = l.q[1], q2 = l.q[2], q3 = l.q[3];
    transpose4(p3, p2, p1, p0); // line k: p3 p2 p1 p0
    transpose4(q0, q1, q2, q3); // line k: q0 q1 q2 q3
    const __m128i lineP[4] = { p3, p2, p1, p0 }, lineQ[4] = { q0, q1, q2, q3 };
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        const __m128i row = _mm_unpacklo_epi64(truncate32to16(lineP[k]), truncate32to16(lineQ[k]));
        const __m128i from2 = _mm_srli_si128(row, 2); // p2 p1 p0 q0 q1 q2 q3 -
        Pel* d = edge.q0 + k * edge.stepAlong;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d - 3), from2);
        const int q12 = _mm_extract_epi32(from2, 2);
        __builtin_memcpy(d + 1, &q12, 4);
    }
}

// Up to 12-bit samples the whole segment fits 16-bit lanes: one vector per
// sample position p3..q3 holding the four lines (vertical edges through a
// 4x8 transpose), every sum of the filters within 16 bits.

struct LumaLines16 {
    __m128i p[4], q[4]; // p[i], q[i] of lines 0..3 in lanes 0..3
};

LumaLines16 loadLumaLines16(const EdgeGeometry& edge)
{
    LumaLines16 l;
    if (edge.stepAlong == 1) {
#pragma GCC unroll 4
        for (int i = 0; i < 4; i++) {
            l.p[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(edge.q0 - (i + 1) * edge.stepAcross));
            l.q[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(edge.q0 + i * edge.stepAcross));
        }
        return l;
    }
    // Line k: p3 p2 p1 p0 q0 q1 q2 q3.
    __m128i row[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++)
        row[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge.q0 + k * edge.stepAlong - 4));
    const __m128i lo01 = _mm_unpacklo_epi16(row[0], row[1]), hi01 = _mm_unpackhi_epi16(row[0], row[1]);
    const __m128i lo23 = _mm_unpacklo_epi16(row[2], row[3]), hi23 = _mm_unpackhi_epi16(row[2], row[3]);
    const __m128i p32 = _mm_unpacklo_epi32(lo01, lo23), p10 = _mm_unpackhi_epi32(lo01, lo23);
    const __m128i q01 = _mm_unpacklo_epi32(hi01, hi23), q23 = _mm_unpackhi_epi32(hi01, hi23);
    l.p[3] = p32;
    l.p[2] = _mm_unpackhi_epi64(p32, p32);
    l.p[1] = p10;
    l.p[0] = _mm_unpackhi_epi64(p10, p10);
    l.q[0] = q01;
    l.q[1] = _mm_unpackhi_epi64(q01, q01);
    l.q[2] = q23;
    l.q[3] = _mm_unpackhi_epi64(q23, q23);
    return l;
}

// Writes p2..q2 of every line (p3 and q3 are written back unchanged on vertical edges).
void storeLumaLines16(const EdgeGeometry& edge, const LumaLines16& l)
{
    if (edge.stepAlong == 1) {
#pragma GCC unroll 4
        for (int i = 0; i < 3; i++) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(edge.q0 - (i + 1) * edge.stepAcross), l.p[i]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(edge.q0 + i * edge.stepAcross), l.q[i]);
        }
        return;
    }
    const __m128i t0 = _mm_unpacklo_epi16(l.p[3], l.p[2]), t1 = _mm_unpacklo_epi16(l.p[1], l.p[0]);
    const __m128i t2 = _mm_unpacklo_epi16(l.q[0], l.q[1]), t3 = _mm_unpacklo_epi16(l.q[2], l.q[3]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t1), u1 = _mm_unpackhi_epi32(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi32(t2, t3), u3 = _mm_unpackhi_epi32(t2, t3);
    const __m128i rows[4] = { _mm_unpacklo_epi64(u0, u2), _mm_unpackhi_epi64(u0, u2),
        _mm_unpacklo_epi64(u1, u3), _mm_unpackhi_epi64(u1, u3) };
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(edge.q0 + k * edge.stepAlong - 4), rows[k]);
}

inline __m128i clamp16(__m128i v, __m128i lo, __m128i hi) { return _mm_min_epi16(_mm_max_epi16(v, lo), hi); }

FilteredWidth deblockLuma16(const EdgeGeometry& edge, const LumaSegmentParams& params, int beta, int tc)
{
    LumaLines16 l = loadLumaLines16(edge);
    const __m128i dp
        = _mm_abs_epi16(_mm_sub_epi16(_mm_add_epi16(l.p[2], l.p[0]), _mm_add_epi16(l.p[1], l.p[1])));
    const __m128i dq
        = _mm_abs_epi16(_mm_sub_epi16(_mm_add_epi16(l.q[2], l.q[0]), _mm_add_epi16(l.q[1], l.q[1])));
    const int dp0 = _mm_extract_epi16(dp, 0), dp3 = _mm_extract_epi16(dp, 3);
    const int dq0 = _mm_extract_epi16(dq, 0), dq3 = _mm_extract_epi16(dq, 3);
    const int dpq0 = dp0 + dq0, dpq3 = dp3 + dq3;
    if (dpq0 + dpq3 >= beta)
        return FilteredWidth();

    // Strong decision on lines 0 and 3.
    const __m128i outer = _mm_add_epi16(
        _mm_abs_epi16(_mm_sub_epi16(l.p[3], l.p[0])), _mm_abs_epi16(_mm_sub_epi16(l.q[0], l.q[3])));
    const __m128i step = _mm_abs_epi16(_mm_sub_epi16(l.p[0], l.q[0]));
    const bool strong
        = strongLumaLine(dpq0, _mm_extract_epi16(outer, 0), _mm_extract_epi16(step, 0), beta, tc)
        && strongLumaLine(dpq3, _mm_extract_epi16(outer, 3), _mm_extract_epi16(step, 3), beta, tc);

    FilteredWidth width;
    if (strong) {
        const __m128i tc2 = _mm_set1_epi16(short(2 * tc)), four = _mm_set1_epi16(4), two = _mm_set1_epi16(2);
        auto limited
            = [&](__m128i x, __m128i v) { return clamp16(v, _mm_sub_epi16(x, tc2), _mm_add_epi16(x, tc2)); };
        const __m128i p0q0 = _mm_add_epi16(l.p[0], l.q[0]);
        // One side x (x0 nearest the edge) with y1, the other side's second
        // sample: (x2 + 2 x1 + 2 p0 + 2 q0 + y1 + 4) >> 3 and the like.
        auto filterSide = [&](__m128i* x, __m128i y1) {
            const __m128i x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
            x[0] = limited(x0,
                _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(x2, y1),
                                                 _mm_slli_epi16(_mm_add_epi16(x1, p0q0), 1)),
                                   four),
                    3));
            x[1] = limited(
                x1, _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(x2, x1), p0q0), two), 2));
            const __m128i x2x3 = _mm_add_epi16(x2, x3);
            x[2] = limited(x2,
                _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(x2x3, x2x3), x2),
                                                 _mm_add_epi16(x1, p0q0)),
                                   four),
                    3));
        };
        const __m128i p1 = l.p[1], q1 = l.q[1];
        filterSide(l.p, q1);
        filterSide(l.q, p1);
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++)
            width.nDp[k] = width.nDq[k] = 3;
    } else {
        const int sideThreshold = (beta + (beta >> 1)) >> 3;
        const bool dEp = dp0 + dp3 < sideThreshold, dEq = dq0 + dq3 < sideThreshold;
        const __m128i zero = _mm_setzero_si128(),
                      maxValue = _mm_set1_epi16(short((1 << params.bitDepth) - 1));
        const __m128i tcV = _mm_set1_epi16(short(tc)), tcNeg = _mm_set1_epi16(short(-tc));
        const __m128i p0 = l.p[0], p1 = l.p[1], p2 = l.p[2];
        const __m128i q0 = l.q[0], q1 = l.q[1], q2 = l.q[2];
        // 9 (q0 - p0) - 3 (q1 - p1) as (q0 - p0, q1 - p1) pairs against (9, -3), in 32 bits.
        const __m128i diffs = _mm_unpacklo_epi16(_mm_sub_epi16(q0, p0), _mm_sub_epi16(q1, p1));
        const __m128i raw32 = _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(diffs, _mm_set1_epi32(int32_t(uint32_t(uint16_t(-3)) << 16 | 9))),
                _mm_set1_epi32(8)),
            4);
        const __m128i raw = _mm_packs_epi32(raw32, raw32);
        // Lines with |delta| >= 10 tc are left alone.
        const __m128i active = _mm_cmpgt_epi16(_mm_set1_epi16(short(tc * 10)), _mm_abs_epi16(raw));
        const int activeLanes = _mm_movemask_epi8(active) & 0xff;
        if (activeLanes == 0)
            return width;
        const __m128i delta = clamp16(raw, tcNeg, tcV);
        auto pick = [&](__m128i before, __m128i after) { return _mm_blendv_epi8(before, after, active); };
        l.p[0] = pick(p0, clamp16(_mm_add_epi16(p0, delta), zero, maxValue));
        l.q[0] = pick(q0, clamp16(_mm_sub_epi16(q0, delta), zero, maxValue));
        const __m128i half = _mm_set1_epi16(short(tc >> 1)), halfNeg = _mm_set1_epi16(short(-(tc >> 1)));
        if (dEp) {
            const __m128i mean = _mm_avg_epu16(p2, p0);
            const __m128i deltaP
                = clamp16(_mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(mean, p1), delta), 1), halfNeg, half);
            l.p[1] = pick(p1, clamp16(_mm_add_epi16(p1, deltaP), zero, maxValue));
        }
        if (dEq) {
            const __m128i mean = _mm_avg_epu16(q2, q0);
            const __m128i deltaQ
                = clamp16(_mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(mean, q1), delta), 1), halfNeg, half);
            l.q[1] = pick(q1, clamp16(_mm_add_epi16(q1, deltaQ), zero, maxValue));
        }
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++) {
            const bool on = (activeLanes >> (2 * k)) & 1;
            width.nDp[k] = on ? (dEp ? 2 : 1) : 0;
            width.nDq[k] = on ? (dEq ? 2 : 1) : 0;
        }
    }
    storeLumaLines16(edge, l);
    return width;
}

inline __m128i clamp32(__m128i v, __m128i lo, __m128i hi) { return _mm_min_epi32(_mm_max_epi32(v, lo), hi); }

FilteredWidth deblockLuma(const EdgeGeometry& edge, const LumaSegmentParams& params)
{
    if (params.bS <= 0)
        return FilteredWidth();
    const bool plainGeometry = edge.stepAlong == 1 || edge.stepAcross == 1;
    if (params.protectP || params.protectQ || !plainGeometry)
        return deblockLumaSegment(edge, params);
    // Thresholds as deblockBeta and deblockTc give them, from the same tables.
    const int qp = (params.qpP + params.qpQ + 1) >> 1;
    const int qBeta = qp + 2 * params.betaOffsetDiv2;
    const int qTc = qp + 2 * (params.bS - 1) + 2 * params.tcOffsetDiv2;
    const int beta = g_betaTable[qBeta < 0 ? 0 : qBeta > 51 ? 51 : qBeta] * (1 << (params.bitDepth - 8));
    const int tc = g_tcTable[qTc < 0 ? 0 : qTc > 53 ? 53 : qTc] * (1 << (params.bitDepth - 8));
    if (params.bitDepth <= 12)
        return deblockLuma16(edge, params, beta, tc);

    LumaLines l = loadLumaLines(edge);
    const __m128i two = _mm_set1_epi32(2);
    const __m128i dp
        = _mm_abs_epi32(_mm_add_epi32(_mm_sub_epi32(l.p[2], _mm_mullo_epi32(l.p[1], two)), l.p[0]));
    const __m128i dq
        = _mm_abs_epi32(_mm_add_epi32(_mm_sub_epi32(l.q[2], _mm_mullo_epi32(l.q[1], two)), l.q[0]));
    const int dp0 = _mm_extract_epi32(dp, 0), dp3 = _mm_extract_epi32(dp, 3);
    const int dq0 = _mm_extract_epi32(dq, 0), dq3 = _mm_extract_epi32(dq, 3);
    const int dpq0 = dp0 + dq0, dpq3 = dp3 + dq3;
    if (dpq0 + dpq3 >= beta)
        return FilteredWidth();

    // Strong decision on lines 0 and 3.
    const __m128i outer = _mm_add_epi32(
        _mm_abs_epi32(_mm_sub_epi32(l.p[3], l.p[0])), _mm_abs_epi32(_mm_sub_epi32(l.q[0], l.q[3])));
    const __m128i step = _mm_abs_epi32(_mm_sub_epi32(l.p[0], l.q[0]));
    const bool strong
        = strongLumaLine(dpq0, _mm_extract_epi32(outer, 0), _mm_extract_epi32(step, 0), beta, tc)
        && strongLumaLine(dpq3, _mm_extract_epi32(outer, 3), _mm_extract_epi32(step, 3), beta, tc);

    FilteredWidth width;
    if (strong) {
        const __m128i tc2 = _mm_set1_epi32(2 * tc), four = _mm_set1_epi32(4);
        auto limited
            = [&](__m128i x, __m128i v) { return clamp32(v, _mm_sub_epi32(x, tc2), _mm_add_epi32(x, tc2)); };
        const __m128i p0q0 = _mm_add_epi32(l.p[0], l.q[0]);
        // One side x (x0 nearest the edge) with y1, the other side's second
        // sample: (x2 + 2 x1 + 2 p0 + 2 q0 + y1 + 4) >> 3 and the like.
        auto filterSide = [&](__m128i* x, __m128i y1) {
            const __m128i x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
            x[0] = limited(x0,
                _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_add_epi32(x2, y1),
                                                 _mm_slli_epi32(_mm_add_epi32(x1, p0q0), 1)),
                                   four),
                    3));
            x[1] = limited(
                x1, _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_add_epi32(x2, x1), p0q0), two), 2));
            x[2] = limited(x2,
                _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(x3, 1),
                                                               _mm_mullo_epi32(x2, _mm_set1_epi32(3))),
                                                 _mm_add_epi32(x1, p0q0)),
                                   four),
                    3));
        };
        const __m128i p1 = l.p[1], q1 = l.q[1];
        filterSide(l.p, q1);
        filterSide(l.q, p1);
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++)
            width.nDp[k] = width.nDq[k] = 3;
    } else {
        const int sideThreshold = (beta + (beta >> 1)) >> 3;
        const bool dEp = dp0 + dp3 < sideThreshold, dEq = dq0 + dq3 < sideThreshold;
        const __m128i zero = _mm_setzero_si128(), maxValue = _mm_set1_epi32((1 << params.bitDepth) - 1);
        const __m128i tcV = _mm_set1_epi32(tc), tcNeg = _mm_set1_epi32(-tc);
        const __m128i p0 = l.p[0], p1 = l.p[1], p2 = l.p[2];
        const __m128i q0 = l.q[0], q1 = l.q[1], q2 = l.q[2];
        const __m128i raw = _mm_srai_epi32(
            _mm_add_epi32(_mm_sub_epi32(_mm_mullo_epi32(_mm_sub_epi32(q0, p0), _mm_set1_epi32(9)),
                              _mm_mullo_epi32(_mm_sub_epi32(q1, p1), _mm_set1_epi32(3))),
                _mm_set1_epi32(8)),
            4);
        // Lines with |delta| >= 10 tc are left alone.
        const __m128i active = _mm_cmpgt_epi32(_mm_set1_epi32(tc * 10), _mm_abs_epi32(raw));
        const int activeLanes = _mm_movemask_ps(_mm_castsi128_ps(active));
        if (activeLanes == 0)
            return width;
        const __m128i delta = clamp32(raw, tcNeg, tcV);
        auto pick = [&](__m128i before, __m128i after) { return _mm_blendv_epi8(before, after, active); };
        l.p[0] = pick(p0, clamp32(_mm_add_epi32(p0, delta), zero, maxValue));
        l.q[0] = pick(q0, clamp32(_mm_sub_epi32(q0, delta), zero, maxValue));
        const __m128i half = _mm_set1_epi32(tc >> 1), halfNeg = _mm_set1_epi32(-(tc >> 1)),
                      one = _mm_set1_epi32(1);
        if (dEp) {
            const __m128i mean = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(p2, p0), one), 1);
            const __m128i deltaP
                = clamp32(_mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(mean, p1), delta), 1), halfNeg, half);
            l.p[1] = pick(p1, clamp32(_mm_add_epi32(p1, deltaP), zero, maxValue));
        }
        if (dEq) {
            const __m128i mean = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(q2, q0), one), 1);
            const __m128i deltaQ
                = clamp32(_mm_srai_epi32(_mm_sub_epi32(_mm_sub_epi32(mean, q1), delta), 1), halfNeg, half);
            l.q[1] = pick(q1, clamp32(_mm_add_epi32(q1, deltaQ), zero, maxValue));
        }
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++) {
            const bool on = (activeLanes >> k) & 1;
            width.nDp[k] = on ? (dEp ? 2 : 1) : 0;
            width.nDq[k] = on ? (dEq ? 2 : 1) : 0;
        }
    }
    storeLumaLines(edge, l);
    return width;
}

// Chroma segments of up to eight lines as 16-bit lanes, one vector each for
// p1, p0, q0 and q1 of every line (vertical edges through an 8x4 transpose).
// Sums stay within 16 bits up to 12-bit samples; deeper samples, protected
// sides and other line counts go to the C entry.

inline __m128i loadLine(const Pel* s, int count)
{
    if (count == 8)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if (count == 4)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    int32_t two;
    __builtin_memcpy(&two, s, 4);
    return _mm_cvtsi32_si128(two);
}

inline void storeLine(Pel* d, __m128i v, int count)
{
    if (count == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    } else if (count == 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
    } else {
        const int32_t two = _mm_cvtsi128_si32(v);
        __builtin_memcpy(d, &two, 4);
    }
}

void deblockChroma(const EdgeGeometry& edge, int lines, const ChromaSegmentParams& params)
{
    if (params.bS != 2)
        return;
    const bool plainGeometry = edge.stepAlong == 1 || edge.stepAcross == 1;
    if (params.protectP || params.protectQ || !plainGeometry || params.bitDepth > 12
        || (lines != 2 && lines != 4 && lines != 8)) {
        deblockChromaSegment(edge, lines, params);
        return;
    }
    const int qTc = deblockChromaQp(params.qpP, params.qpQ, params.cQpPicOffset, params.chromaArrayType) + 2
        + 2 * params.tcOffsetDiv2;
    const int tc = g_tcTable[qTc < 0 ? 0 : qTc > 53 ? 53 : qTc] * (1 << (params.bitDepth - 8));
    __m128i p1, p0, q0, q1;
    const int across = edge.stepAcross;
    if (edge.stepAlong == 1) {
        p1 = loadLine(edge.q0 - 2 * across, lines);
        p0 = loadLine(edge.q0 - across, lines);
        q0 = loadLine(edge.q0, lines);
        q1 = loadLine(edge.q0 + across, lines);
    } else {
        // Line k: p1 p0 q0 q1 in the low 64 bits of row[k].
        __m128i row[8];
        for (int k = 0; k < lines; k++)
            row[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(edge.q0 + k * edge.stepAlong - 2));
        if (lines == 2) {
            p1 = _mm_unpacklo_epi16(row[0], row[1]);
            p0 = _mm_srli_si128(p1, 4);
            q0 = _mm_srli_si128(p1, 8);
            q1 = _mm_srli_si128(p1, 12);
        } else {
            const __m128i a01 = _mm_unpacklo_epi16(row[0], row[1]), a23 = _mm_unpacklo_epi16(row[2], row[3]);
            const __m128i b0 = _mm_unpacklo_epi32(a01, a23), b1 = _mm_unpackhi_epi32(a01, a23);
            if (lines == 4) {
                p1 = b0;
                p0 = _mm_srli_si128(b0, 8);
                q0 = b1;
                q1 = _mm_srli_si128(b1, 8);
            } else {
                const __m128i a45 = _mm_unpacklo_epi16(row[4], row[5]);
                const __m128i a67 = _mm_unpacklo_epi16(row[6], row[7]);
                const __m128i c0 = _mm_unpacklo_epi32(a45, a67), c1 = _mm_unpackhi_epi32(a45, a67);
                p1 = _mm_unpacklo_epi64(b0, c0);
                p0 = _mm_unpackhi_epi64(b0, c0);
                q0 = _mm_unpacklo_epi64(b1, c1);
                q1 = _mm_unpackhi_epi64(b1, c1);
            }
        }
    }
    const __m128i raw = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1)),
            _mm_set1_epi16(4)),
        3);
    const __m128i delta
        = _mm_min_epi16(_mm_max_epi16(raw, _mm_set1_epi16(short(-tc))), _mm_set1_epi16(short(tc)));
    const __m128i zero = _mm_setzero_si128(), maxValue = _mm_set1_epi16(short((1 << params.bitDepth) - 1));
    const __m128i newP0 = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(p0, delta), zero), maxValue);
    const __m128i newQ0 = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(q0, delta), zero), maxValue);
    if (edge.stepAlong == 1) {
        storeLine(edge.q0 - across, newP0, lines);
        storeLine(edge.q0, newQ0, lines);
        return;
    }
    // Line k: p0 q0 as one 32-bit pair.
    const __m128i low = _mm_unpacklo_epi16(newP0, newQ0);
    Pel* d = edge.q0 - 1;
    const int along = edge.stepAlong;
    const int32_t pair0 = _mm_cvtsi128_si32(low), pair1 = _mm_extract_epi32(low, 1);
    __builtin_memcpy(d, &pair0, 4);
    __builtin_memcpy(d + along, &pair1, 4);
    if (lines == 2)
        return;
    const int32_t pair2 = _mm_extract_epi32(low, 2), pair3 = _mm_extract_epi32(low, 3);
    __builtin_memcpy(d + 2 * along, &pair2, 4);
    __builtin_memcpy(d + 3 * along, &pair3, 4);
    if (lines == 4)
        return;
    alignas(16) int32_t high[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(high), _mm_unpackhi_epi16(newP0, newQ0));
    for (int k = 0; k < 4; k++)
        __builtin_memcpy(d + (4 + k) * along, &high[k], 4);
}

// ---- Intra prediction ----

// Planar in 32-bit lanes, four columns per register: per row, size * left +
// (x + 1) * (topRight - left) plus the column's vertical part, which starts at
// (size - 1) * above + bottomLeft + size and changes by bottomLeft - above per
// row. Sizes other than 4..32 go to the C entry.
void intraPlanar(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size)
{
    if (size < 4 || size > 32) {
        predictPlanar(ref, refStride, dst, dstStride, size);
        return;
    }
    const __m128i shift = shiftCount(__builtin_ctz(unsigned(size)) + 1);
    const Pel* above = ref - refStride;
    const int topRight = above[size];
    const int bottomLeft = ref[size * refStride - 1];
    const int runs = size / 4;
    __m128i vertical[8], step[8], column[8];
    for (int r = 0; r < runs; r++) {
        const __m128i a
            = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above + 4 * r)));
        step[r] = _mm_sub_epi32(_mm_set1_epi32(bottomLeft), a);
        vertical[r]
            = _mm_add_epi32(_mm_mullo_epi32(a, _mm_set1_epi32(size - 1)), _mm_set1_epi32(bottomLeft + size));
        column[r] = _mm_setr_epi32(4 * r + 1, 4 * r + 2, 4 * r + 3, 4 * r + 4);
    }
    for (int y = 0; y < size; y++) {
        const int left = ref[y * refStride - 1];
        const __m128i slope = _mm_set1_epi32(topRight - left);
        const __m128i base = _mm_set1_epi32(size * left);
        Pel* out = dst + y * dstStride;
        for (int r = 0; r < runs; r++) {
            const __m128i horizontal = _mm_add_epi32(base, _mm_mullo_epi32(column[r], slope));
            const __m128i sum = _mm_sra_epi32(_mm_add_epi32(horizontal, vertical[r]), shift);
            vertical[r] = _mm_add_epi32(vertical[r], step[r]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * r), _mm_packs_epi32(sum, sum));
        }
    }
}

// Angular: the reference edge along the direction is gathered as in the C
// entry, then each line across it is ((32 - f) * a + f * b + 16) >> 5 over
// runs of 8 as 32-bit pair sums. Horizontal modes make their lines in a
// scratch block written out transposed. Sizes other than 4..32 and the
// edge filter of the pure directions stay with the C entry.
void intraAngular(const Pel* ref, ptrdiff_t refStride, Pel* dst, ptrdiff_t dstStride, int size, int mode,
    bool edgeFilter, int bitDepth)
{
    const int angle = intraPredAngle(mode);
    if (size < 4 || size > 32 || (edgeFilter && angle == 0)) {
        predictAngular(ref, refStride, dst, dstStride, size, mode, edgeFilter, bitDepth);
        return;
    }
    const bool vertical = mode >= 18;
    const ptrdiff_t mainStep = vertical ? 1 : refStride;
    const ptrdiff_t sideStep = vertical ? refStride : 1;
    const Pel* corner = ref - refStride - 1;

    // Valid indices -size .. 2 * size; runs of 8 may read up to 8 beyond.
    alignas(16) Pel buffer[32 + 2 * 32 + 1 + 16];
    Pel* refMain = buffer + 32;
    for (int k = 0; k <= size; ++k)
        refMain[k] = corner[k * mainStep];
    if (angle < 0) {
        const int invAngle = intraInvAngle(mode);
        const int lowest = (size * angle) >> 5;
        if (lowest < -1)
            for (int k = lowest; k <= -1; ++k)
                refMain[k] = corner[((k * invAngle + 128) >> 8) * sideStep];
        for (int k = size + 1; k <= 2 * size; ++k)
            refMain[k] = 0;
    } else {
        for (int k = size + 1; k <= 2 * size; ++k)
            refMain[k] = corner[k * mainStep];
    }
    // Read by the last run of a line, never stored.
    for (int k = 2 * size + 1; k < 2 * size + 1 + 16; ++k)
        refMain[k] = 0;

    alignas(16) Pel scratch[32 * 32];
    Pel* lines = vertical ? dst : scratch;
    const ptrdiff_t lineStride = vertical ? dstStride : 32;
    const __m128i round = _mm_set1_epi32(16);
    for (int j = 0; j < size; ++j) {
        const int position = (j + 1) * angle;
        const int idx = position >> 5;
        const int fact = position & 31;
        const Pel* a = refMain + idx + 1;
        Pel* out = lines + j * lineStride;
        const __m128i weights = _mm_set1_epi32(int(uint32_t(32 - fact) | (uint32_t(fact) << 16)));
        for (int i = 0; i < size; i += 8) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            __m128i v = va;
            if (fact) {
                const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 1));
                const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(va, vb), weights);
                const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(va, vb), weights);
                v = _mm_packs_epi32(
                    _mm_srai_epi32(_mm_add_epi32(lo, round), 5), _mm_srai_epi32(_mm_add_epi32(hi, round), 5));
            }
            if (size == 4)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), v);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
    }
    if (!vertical)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                dst[y * dstStride + x] = scratch[x * 32 + y];
}

// ---- Output ----

// Low bytes, 16 samples per step (masked first: packing saturates, the cast truncates).
void narrowRow(uint8_t* dst, const Pel* src, int count)
{
    const __m128i low = _mm_set1_epi16(0xff);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), low);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
    for (; i < count; i++)
        dst[i] = uint8_t(src[i]);
}

// Every entry this file provides.
void fillTable(DspContext& dsp)
{
    fillPut<8>(dsp.mc.put[MC_LUMA]);
    fillPut<4>(dsp.mc.put[MC_CHROMA]);
    dsp.mc.avgUni = avgUni;
    dsp.mc.avgBi = avgBi;
    dsp.mc.weightUni = weightUni;
    dsp.mc.weightBi = weightBi;
    dsp.itx.addResidual = addResidual;
    dsp.sao.edge = saoEdge;
    dsp.sao.band = saoBand;
    dsp.pixel.narrow = narrowRow;
    dsp.ipred.planar = intraPlanar;
    dsp.ipred.angular = intraAngular;
    dsp.deblock.luma = deblockLuma;
    dsp.deblock.chroma = deblockChroma;
    dsp.itx.inverse[TX_DST4] = inverseTransform<4, true>;
    dsp.itx.inverse[TX_DCT4] = inverseTransform<4, false>;
    dsp.itx.inverse[TX_DCT8] = inverseTransform<8, false>;
    dsp.itx.inverse[TX_DCT16] = inverseTransform<16, false>;
    dsp.itx.inverse[TX_DCT32] = inverseTransform<32, false>;
}
