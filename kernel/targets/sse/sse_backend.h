#pragma once

// The batch type of the SSE2 and SSE4.1 builds: 8 lanes as two 4-lane halves (lanes 0-3,
// lanes 4-7), every product and sum rounded on its own. The SSE4.1 build (compiled with
// __SSE4_1__) blends and multiplies integers with its own instructions; the SSE2 build forms
// the same bits from SSE2 instructions alone.

#include <emmintrin.h>
#ifdef __SSE4_1__
#include <smmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/kernel_namespace.h"

#include "kernel/math/lane_ops.h"
#include "kernel/math/c_math_lanes.h"
#include "kernel/targets/common/word_gather4.h"
#include "kernel/targets/sse/sse_broadcast.h"
#include "kernel/targets/sse/sse_math.h"

namespace ZP_KERNEL_NAMESPACE {

typedef float SseAliasedFloat __attribute__((may_alias));
typedef uint32_t SseAliasedWord __attribute__((may_alias));

// m ? a : b for masks whose lanes are all ones or all zeros.
inline __m128 blend4(__m128 m, __m128 a, __m128 b) {
#ifdef __SSE4_1__
    return _mm_blendv_ps(b, a, m);
#else
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
#endif
}

// Low 32 bits of the lane products, exact modulo 2^32.
inline __m128i mullo4(__m128i a, __m128i b) {
#ifdef __SSE4_1__
    return _mm_mullo_epi32(a, b);
#else
    // Even lanes and odd lanes as unsigned 32 × 32 → 64-bit products; their low halves picked
    // as lanes 0, 2, 1, 3 by one shuffle and put in order by a second.
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    const __m128 picked = _mm_shuffle_ps(_mm_castsi128_ps(even), _mm_castsi128_ps(odd), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm_shuffle_epi32(_mm_castps_si128(picked), _MM_SHUFFLE(3, 1, 2, 0));
#endif
}

struct SseBackend : LaneOps {
    ZP_USE_LANE_OPS;
    static constexpr int kWidth = 8;
    static constexpr bool kFusedMultiplyAdd = false;

    // A lane mask: all bits of a lane set or clear, per half.
    struct M {
        __m128 h[2];
        friend M operator&(M a, M b) { return {{_mm_and_ps(a.h[0], b.h[0]), _mm_and_ps(a.h[1], b.h[1])}}; }
        friend M operator|(M a, M b) { return {{_mm_or_ps(a.h[0], b.h[0]), _mm_or_ps(a.h[1], b.h[1])}}; }
        friend M operator!(M a) {
            const __m128 ones = _mm_castsi128_ps(_mm_set1_epi32(-1));
            return {{_mm_xor_ps(a.h[0], ones), _mm_xor_ps(a.h[1], ones)}};
        }
        // Bit k for lane k.
        uint32_t bits() const {
            return static_cast<uint32_t>(_mm_movemask_ps(h[0])) | static_cast<uint32_t>(_mm_movemask_ps(h[1])) << 4;
        }
    };

    struct F {
        __m128 h[2];
        F() = default;
        F(float s) { h[0] = h[1] = broadcast4(s); }  // broadcast
        F(__m128 lo, __m128 hi) { h[0] = lo; h[1] = hi; }
        // Lane access through an aliasing type, so that it may mix with the vector operations.
        float& operator[](int i) { return reinterpret_cast<SseAliasedFloat*>(h)[i]; }
        float operator[](int i) const { return reinterpret_cast<const SseAliasedFloat*>(h)[i]; }

#define ZP_HALFWISE_OP(op, fn) \
    friend F operator op(F a, F b) { return F(fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])); }
        ZP_HALFWISE_OP(+, _mm_add_ps)
        ZP_HALFWISE_OP(-, _mm_sub_ps)
        ZP_HALFWISE_OP(*, _mm_mul_ps)
        ZP_HALFWISE_OP(/, _mm_div_ps)
#undef ZP_HALFWISE_OP
        friend F operator-(F a) {
            const __m128 sign = broadcast4(-0.0f);
            return F(_mm_xor_ps(a.h[0], sign), _mm_xor_ps(a.h[1], sign));
        }

#define ZP_HALFWISE_CMP(op, fn) \
    friend M operator op(F a, F b) { return {{fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])}}; }
        ZP_HALFWISE_CMP(<, _mm_cmplt_ps)
        ZP_HALFWISE_CMP(<=, _mm_cmple_ps)
        ZP_HALFWISE_CMP(>, _mm_cmpgt_ps)
        ZP_HALFWISE_CMP(>=, _mm_cmpge_ps)
        ZP_HALFWISE_CMP(==, _mm_cmpeq_ps)
        ZP_HALFWISE_CMP(!=, _mm_cmpneq_ps)
#undef ZP_HALFWISE_CMP
    };

    // 32-bit integers; all arithmetic wraps modulo 2^32.
    struct I {
        __m128i h[2];
        I() = default;
        I(uint32_t s) { h[0] = h[1] = _mm_set1_epi32(static_cast<int32_t>(s)); }
        I(__m128i lo, __m128i hi) { h[0] = lo; h[1] = hi; }
        uint32_t& operator[](int i) { return reinterpret_cast<SseAliasedWord*>(h)[i]; }
        uint32_t operator[](int i) const { return reinterpret_cast<const SseAliasedWord*>(h)[i]; }
#define ZP_HALFWISE_IOP(op, fn) \
    friend I operator op(I a, I b) { return I(fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])); }
        ZP_HALFWISE_IOP(+, _mm_add_epi32)
        ZP_HALFWISE_IOP(-, _mm_sub_epi32)
        ZP_HALFWISE_IOP(*, mullo4)
        ZP_HALFWISE_IOP(^, _mm_xor_si128)
        ZP_HALFWISE_IOP(&, _mm_and_si128)
        ZP_HALFWISE_IOP(|, _mm_or_si128)
#undef ZP_HALFWISE_IOP
        friend I operator>>(I a, int n) { return I(_mm_srli_epi32(a.h[0], n), _mm_srli_epi32(a.h[1], n)); }
        friend I operator<<(I a, int n) { return I(_mm_slli_epi32(a.h[0], n), _mm_slli_epi32(a.h[1], n)); }
    };

    // Shift left by a count per lane, each count in [0, 31]; no instruction here does that: a
    // product with 2^count, built in a float's exponent field (2^31 converts to 0x80000000, which
    // is the word wanted).
    static __m128i powerOfTwo4(__m128i count) {
        return _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(count, _mm_set1_epi32(127)), 23)));
    }
    static I shiftLeft(I a, I count) {
        return I(mullo4(a.h[0], powerOfTwo4(count.h[0])), mullo4(a.h[1], powerOfTwo4(count.h[1])));
    }
    // Shift right by n, copying the sign bit (the lanes read as signed 32-bit numbers).
    static I shiftRightArithmetic(I a, int n) { return I(_mm_srai_epi32(a.h[0], n), _mm_srai_epi32(a.h[1], n)); }

    // Gather of 32-bit words, one lane at a time, lowest first: each lane in the mask reads the
    // word at base + 4 × index (index signed); lanes outside it read nothing and get 0. A full
    // mask loads every lane without a test. The words are joined in registers.
    static I gather32(const void* base, I index, M mask) {
        const uint32_t active = mask.bits();
        if (active == 0xFFu) return I(gatherWords4(base, index.h[0]), gatherWords4(base, index.h[1]));
        return I(gatherWords4Masked(base, index.h[0], active & 0xFu), gatherWords4Masked(base, index.h[1], active >> 4));
    }

    static M allLanes() {
        const __m128 ones = _mm_castsi128_ps(_mm_set1_epi32(-1));
        return {{ones, ones}};
    }
    static bool any(M m) { return _mm_movemask_ps(_mm_or_ps(m.h[0], m.h[1])) != 0; }
    static bool all(M m) { return m.bits() == 0xFFu; }

    static F select(M m, F a, F b) { return F(blend4(m.h[0], a.h[0], b.h[0]), blend4(m.h[1], a.h[1], b.h[1])); }
    static I select(M m, I a, I b) {
        return I(_mm_castps_si128(blend4(m.h[0], _mm_castsi128_ps(a.h[0]), _mm_castsi128_ps(b.h[0]))),
                 _mm_castps_si128(blend4(m.h[1], _mm_castsi128_ps(a.h[1]), _mm_castsi128_ps(b.h[1]))));
    }

    // x86 rule: the second operand when either is NaN (minps and maxps follow it).
    static F min(F a, F b) { return F(_mm_min_ps(a.h[0], b.h[0]), _mm_min_ps(a.h[1], b.h[1])); }
    static F max(F a, F b) { return F(_mm_max_ps(a.h[0], b.h[0]), _mm_max_ps(a.h[1], b.h[1])); }

    // a * b + c: product and sum each rounded.
    static float madd(float a, float b, float c) { return a * b + c; }
    static F madd(F a, F b, F c) { return a * b + c; }

    static F sqrt(F a) { return F(_mm_sqrt_ps(a.h[0]), _mm_sqrt_ps(a.h[1])); }
    static F abs(F a) {
        const __m128 m = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        return F(_mm_and_ps(a.h[0], m), _mm_and_ps(a.h[1], m));
    }

    static I bits(F a) { return I(_mm_castps_si128(a.h[0]), _mm_castps_si128(a.h[1])); }
    static F fromBits(I u) { return F(_mm_castsi128_ps(u.h[0]), _mm_castsi128_ps(u.h[1])); }

    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { return I(_mm_cvttps_epi32(a.h[0]), _mm_cvttps_epi32(a.h[1])); }

    // Largest whole number not above a, −0 kept: the rounding instruction toward −∞ in the
    // SSE4.1 build. SSE2 truncates, steps down where the truncation lies above, and clamps into
    // [a − 1, a] (the larger of it and a − 1, then the smaller of that and a), which is exact also
    // where the truncation fails (2^31 and more, infinities, NaN) and gives −0 for −0.
    static F floor(F a) { return F(floor4(a.h[0]), floor4(a.h[1])); }
    static __m128 floor4(__m128 a) {
#ifdef __SSE4_1__
        return _mm_floor_ps(a);
#else
        const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(a));
        const __m128 stepped = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, a), broadcast4(1.0f)));
        return _mm_min_ps(_mm_max_ps(stepped, _mm_sub_ps(a, broadcast4(1.0f))), a);
#endif
    }

    static F toFloat(I a) { return F(_mm_cvtepi32_ps(a.h[0]), _mm_cvtepi32_ps(a.h[1])); }
    // The 32 bits read as an unsigned number, rounded once: the high 16 bits times 2^16 and the
    // low 16 bits are both exact, so their sum is the one rounding.
    static F unsignedToFloat(I a) {
        const I hi = a >> 16;
        const I lo = a & I(0xFFFFu);
        return toFloat(hi) * F(65536.0f) + toFloat(lo);
    }

#ifdef ZP_REFERENCE_ROUNDING
    ZP_C_MATH_LANE_BY_LANE(SseBackend)
#else
    // The 4-lane routines, one call per half.
    static F pow(F a, F b, M mask) {
        return powInMask<SseBackend>(a, b, mask, [](F base, F exponent) {
            return F(powf4(base.h[0], exponent.h[0]), powf4(base.h[1], exponent.h[1]));
        });
    }
    static F exp(F a) { return F(expf4(a.h[0]), expf4(a.h[1])); }
    static F log(F a) { return F(logf4(a.h[0]), logf4(a.h[1])); }
#endif
};

}  // namespace ZP_KERNEL_NAMESPACE
