#pragma once

// The 4-lane powf, expf and logf of the SSE2 and SSE4.1 builds, one call per 4-lane half: our own
// exponential and logarithm, every product and sum rounded on its own. Lane by lane they give the
// C functions' special values exactly and their other values within an ulp or a few, not always
// the same bits. Both builds use only SSE2 instructions here, so they give the same bits as each
// other.

#include <emmintrin.h>

#include <cstdint>

#include "kernel/kernel_namespace.h"
#include "kernel/targets/common/vector_powf.h"
#include "kernel/targets/sse/sse_broadcast.h"

namespace ZP_KERNEL_NAMESPACE {

// One 4-lane half as a batch type of its own, for the math routines.
struct SseHalf {
    static constexpr bool kFusedMultiplyAdd = false;

    // A lane mask: all bits of a lane set or clear.
    struct M {
        __m128 v;
        friend M operator&(M a, M b) { return {_mm_and_ps(a.v, b.v)}; }
        friend M operator|(M a, M b) { return {_mm_or_ps(a.v, b.v)}; }
        friend M operator!(M a) { return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
    };

    struct F {
        __m128 v;
        F() = default;
        F(float s) : v(broadcast4(s)) {}  // broadcast
        explicit F(__m128 a) : v(a) {}
        friend F operator+(F a, F b) { return F(_mm_add_ps(a.v, b.v)); }
        friend F operator-(F a, F b) { return F(_mm_sub_ps(a.v, b.v)); }
        friend F operator*(F a, F b) { return F(_mm_mul_ps(a.v, b.v)); }
        friend M operator<(F a, F b) { return {_mm_cmplt_ps(a.v, b.v)}; }
        friend M operator<=(F a, F b) { return {_mm_cmple_ps(a.v, b.v)}; }
        friend M operator>(F a, F b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
        friend M operator>=(F a, F b) { return {_mm_cmpge_ps(a.v, b.v)}; }
        friend M operator==(F a, F b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
        friend M operator!=(F a, F b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
    };

    // 32-bit words, for the bits of a float.
    struct I {
        __m128i v;
        I() = default;
        I(uint32_t s) : v(_mm_set1_epi32(static_cast<int32_t>(s))) {}
        explicit I(__m128i a) : v(a) {}
        friend I operator&(I a, I b) { return I(_mm_and_si128(a.v, b.v)); }
        friend I operator|(I a, I b) { return I(_mm_or_si128(a.v, b.v)); }
    };

    // Bitwise, since the mask lanes are all ones or all zeros: the same bits with or without SSE4.1.
    static F select(M m, F a, F b) { return F(_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))); }
    // x86 rule: the second operand when either is NaN.
    static F min(F a, F b) { return F(_mm_min_ps(a.v, b.v)); }
    static F max(F a, F b) { return F(_mm_max_ps(a.v, b.v)); }
    static F madd(F a, F b, F c) { return a * b + c; }
    static F abs(F a) { return F(_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))); }
    static I bits(F a) { return I(_mm_castps_si128(a.v)); }
    static F fromBits(I u) { return F(_mm_castsi128_ps(u.v)); }
    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { return I(_mm_cvttps_epi32(a.v)); }
    static F toFloat(I a) { return F(_mm_cvtepi32_ps(a.v)); }
};

inline __m128 powf4(__m128 x, __m128 y) { return powLikeC<SseHalf>(SseHalf::F(x), SseHalf::F(y)).v; }
inline __m128 expf4(__m128 x) { return inlineExp<SseHalf, ExpRange::kFull>(SseHalf::F(x)).v; }
inline __m128 logf4(__m128 x) { return inlineLog<SseHalf>(SseHalf::F(x)).v; }

}  // namespace ZP_KERNEL_NAMESPACE
