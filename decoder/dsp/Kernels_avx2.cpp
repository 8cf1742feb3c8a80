// AVX2 entries of the kernel tables (built with -mavx2 -mfma).

#include "dsp/DspContext.h"

#include "common/IntraPrediction.h"
#include "common/IntraTables.h"
#include "common/InverseTransform.h"
#include "common/LoopFilterTables.h"

#include <immintrin.h>

namespace {
// Declared ahead so that VMain can name it before the shared kernels are included; the full
// definition follows them.
struct V256;
using VMain = V256;
#include "dsp/SimdKernels.h"

struct V256 {
    using R = __m256i;
    // Sixteen 16-bit samples fill 256 bits, so forRow takes runs of 16 first and then falls back
    // to V128 for runs of 8.
    static constexpr int kLanes = 16;
    static R load(const Pel* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(Pel* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static R set16(int v) { return _mm256_set1_epi16(short(v)); }
    static R set32(int v) { return _mm256_set1_epi32(v); }
    static R pair16(int lo, int hi)
    {
        // lo goes in the low half and hi in the high half of every 32-bit lane, so madd on an (a,
        // b) interleave gives a * lo + b * hi. For example, pair16(1, round) against (a, 1) yields
        // a + round.
        return _mm256_set1_epi32(int((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
    }
    static R add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R adds16(R a, R b) { return _mm256_adds_epi16(a, b); }
    static R sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R add32(R a, R b) { return _mm256_add_epi32(a, b); }
    static R madd(R a, R b) { return _mm256_madd_epi16(a, b); }
    static R mullo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    // In-lane unpacks and packs: the lane order they scramble, the pack restores.
    static R lo16(R a, R b) { return _mm256_unpacklo_epi16(a, b); }
    static R hi16(R a, R b) { return _mm256_unpackhi_epi16(a, b); }
    static R packs32(R a, R b) { return _mm256_packs_epi32(a, b); }
    static R min16(R a, R b) { return _mm256_min_epi16(a, b); }
    static R max16(R a, R b) { return _mm256_max_epi16(a, b); }
    static R cmpgt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
    static R cmpeq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    static R and_(R a, R b) { return _mm256_and_si256(a, b); }
    static R sra32(R a, __m128i n) { return _mm256_sra_epi32(a, n); }
    static R sra16(R a, __m128i n) { return _mm256_sra_epi16(a, n); }
    static R sll16(R a, __m128i n) { return _mm256_sll_epi16(a, n); }
    static R srl16(R a, __m128i n) { return _mm256_srl_epi16(a, n); }
    // Keeps the low 16 bits of each 32-bit lane, sign-extended, so a following packs32 wraps like
    // a cast instead of saturating: 0x00018000 becomes -32768.
    static R sign16of32(R a) { return _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16); }
    static R shuffle(R table, R index) { return _mm256_shuffle_epi8(table, index); }
    // shuffle_epi8 indexes only within its own 128-bit lane, so the 16-byte table is copied into
    // both lanes.
    static R table(__m128i t) { return _mm256_broadcastsi128_si256(t); }
    static R packus16(R a, R b) { return _mm256_packus_epi16(a, b); }
    static R widen8(const int8_t* p)
    {
        // Reads 16 signed bytes and widens all of them, one per 16-bit lane.
        return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static R maddubs(R a, R b) { return _mm256_maddubs_epi16(a, b); }
    // Eight samples from p go in the low lane and eight from q in the high lane; RowPair passes
    // the row below as q.
    static R loadPair(const Pel* p, const Pel* q)
    {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), 1);
    }
    // Reverses loadPair: the low lane goes to p and the high lane to q.
    static void storePair(Pel* p, Pel* q, R v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_extracti128_si256(v, 1));
    }
};
} // namespace

// Installs the AVX2 kernels; tails narrower than 16 still use V128, V64, V32 and V16.
void dspInitAvx2(DspContext& dsp) { fillTable(dsp); }
