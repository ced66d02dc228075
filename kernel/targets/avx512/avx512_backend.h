#pragma once

// The AVX-512 builds' batch type: 32 lanes as two 16-lane halves (lanes 0-15, lanes 16-31)
// under lane masks, every multiply-add of the kernel fused. Same interface as the reference
// backend. One source serves avx512skx, avx512icl and avx512spr; each compiles it with its own
// flags into its own namespace, and all three give the same bits.

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/math/lane_ops.h"
#include "kernel/math/c_math_lanes.h"
#include "kernel/targets/common/inline_exp_log.h"

namespace ZP_KERNEL_NAMESPACE {

typedef float AliasedFloat __attribute__((may_alias));
typedef uint32_t AliasedWord __attribute__((may_alias));

struct Avx512Backend : LaneOps {
    ZP_USE_LANE_OPS;
    static constexpr int kWidth = 32;
#ifndef ZP_REFERENCE_ROUNDING
    // Multiply-adds round once; exact products come from one fused operation.
    static constexpr bool kFusedMultiplyAdd = true;
#else
    // A test-only variant with the reference's rounding and maths routines, which must then give
    // the reference's bits: every multiply-add rounded twice, exp, log and pow from the C library.
    static constexpr bool kFusedMultiplyAdd = false;
#endif

    // A lane mask: bit k for lane k of each half.
    struct M {
        __mmask16 h[2];
        friend M operator&(M a, M b) { return {{_kand_mask16(a.h[0], b.h[0]), _kand_mask16(a.h[1], b.h[1])}}; }
        friend M operator|(M a, M b) { return {{_kor_mask16(a.h[0], b.h[0]), _kor_mask16(a.h[1], b.h[1])}}; }
        friend M operator!(M a) { return {{_knot_mask16(a.h[0]), _knot_mask16(a.h[1])}}; }
        // Bit k for lane k.
        uint32_t bits() const { return static_cast<uint32_t>(h[0]) | static_cast<uint32_t>(h[1]) << 16; }
    };

    struct F {
        __m512 h[2];
        F() = default;
        F(float s) { h[0] = h[1] = _mm512_set1_ps(s); }  // broadcast
        F(__m512 lo, __m512 hi) { h[0] = lo; h[1] = hi; }
        // Lane access through an aliasing type, so that it may mix with the vector operations.
        float& operator[](int i) { return reinterpret_cast<AliasedFloat*>(h)[i]; }
        float operator[](int i) const { return reinterpret_cast<const AliasedFloat*>(h)[i]; }

#define ZP_HALFWISE_OP(op, fn) \
    friend F operator op(F a, F b) { return F(fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])); }
        ZP_HALFWISE_OP(+, _mm512_add_ps)
        ZP_HALFWISE_OP(-, _mm512_sub_ps)
        ZP_HALFWISE_OP(*, _mm512_mul_ps)
        ZP_HALFWISE_OP(/, _mm512_div_ps)
#undef ZP_HALFWISE_OP
        friend F operator-(F a) {
            const __m512i sign = _mm512_set1_epi32(static_cast<int32_t>(0x80000000u));
            return F(_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a.h[0]), sign)),
                     _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a.h[1]), sign)));
        }

#define ZP_HALFWISE_CMP(op, pred)                                                                      \
    friend M operator op(F a, F b) {                                                                   \
        return {{_mm512_cmp_ps_mask(a.h[0], b.h[0], pred), _mm512_cmp_ps_mask(a.h[1], b.h[1], pred)}}; \
    }
        ZP_HALFWISE_CMP(<, _CMP_LT_OQ)
        ZP_HALFWISE_CMP(<=, _CMP_LE_OQ)
        ZP_HALFWISE_CMP(>, _CMP_GT_OQ)
        ZP_HALFWISE_CMP(>=, _CMP_GE_OQ)
        ZP_HALFWISE_CMP(==, _CMP_EQ_OQ)
        ZP_HALFWISE_CMP(!=, _CMP_NEQ_UQ)
#undef ZP_HALFWISE_CMP
    };

    // 32-bit integers; all arithmetic wraps modulo 2^32.
    struct I {
        __m512i h[2];
        I() = default;
        I(uint32_t s) { h[0] = h[1] = _mm512_set1_epi32(static_cast<int32_t>(s)); }
        I(__m512i lo, __m512i hi) { h[0] = lo; h[1] = hi; }
        uint32_t& operator[](int i) { return reinterpret_cast<AliasedWord*>(h)[i]; }
        uint32_t operator[](int i) const { return reinterpret_cast<const AliasedWord*>(h)[i]; }
#define ZP_HALFWISE_IOP(op, fn) \
    friend I operator op(I a, I b) { return I(fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])); }
        ZP_HALFWISE_IOP(+, _mm512_add_epi32)
        ZP_HALFWISE_IOP(-, _mm512_sub_epi32)
        ZP_HALFWISE_IOP(*, _mm512_mullo_epi32)
        ZP_HALFWISE_IOP(^, _mm512_xor_si512)
        ZP_HALFWISE_IOP(&, _mm512_and_si512)
        ZP_HALFWISE_IOP(|, _mm512_or_si512)
#undef ZP_HALFWISE_IOP
        friend I operator>>(I a, int n) { return I(_mm512_srli_epi32(a.h[0], n), _mm512_srli_epi32(a.h[1], n)); }
        friend I operator<<(I a, int n) { return I(_mm512_slli_epi32(a.h[0], n), _mm512_slli_epi32(a.h[1], n)); }
    };

    // Shift left by a count per lane, each count in [0, 31].
    static I shiftLeft(I a, I count) { return I(_mm512_sllv_epi32(a.h[0], count.h[0]), _mm512_sllv_epi32(a.h[1], count.h[1])); }
    // Shift right by n, copying the sign bit (the lanes read as signed 32-bit numbers).
    static I shiftRightArithmetic(I a, int n) { return I(_mm512_srai_epi32(a.h[0], n), _mm512_srai_epi32(a.h[1], n)); }

    // Gather of 32-bit words under the lane mask into a zeroed destination: each lane in the mask
    // reads the word at base + 4 × index (index signed); the others read nothing and get 0.
    static I gather32(const void* base, I index, M mask) {
        const __m512i zero = _mm512_setzero_si512();
        return I(_mm512_mask_i32gather_epi32(zero, mask.h[0], index.h[0], base, 4),
                 _mm512_mask_i32gather_epi32(zero, mask.h[1], index.h[1], base, 4));
    }

    static M allLanes() { return {{0xFFFF, 0xFFFF}}; }
    static bool any(M m) { return (m.h[0] | m.h[1]) != 0; }
    static bool all(M m) { return m.bits() == 0xFFFFFFFFu; }

    static F select(M m, F a, F b) {
        return F(_mm512_mask_blend_ps(m.h[0], b.h[0], a.h[0]), _mm512_mask_blend_ps(m.h[1], b.h[1], a.h[1]));
    }
    static I select(M m, I a, I b) {
        return I(_mm512_mask_blend_epi32(m.h[0], b.h[0], a.h[0]), _mm512_mask_blend_epi32(m.h[1], b.h[1], a.h[1]));
    }

    // x86 rule: the second operand when either is NaN (vminps and vmaxps follow it).
    static F min(F a, F b) { return F(_mm512_min_ps(a.h[0], b.h[0]), _mm512_min_ps(a.h[1], b.h[1])); }
    static F max(F a, F b) { return F(_mm512_max_ps(a.h[0], b.h[0]), _mm512_max_ps(a.h[1], b.h[1])); }

    // a * b + c rounded once.
    static float fusedMultiplyAdd(float a, float b, float c) {
        return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
    }
    static F fusedMultiplyAdd(F a, F b, F c) {
        return F(_mm512_fmadd_ps(a.h[0], b.h[0], c.h[0]), _mm512_fmadd_ps(a.h[1], b.h[1], c.h[1]));
    }
#ifndef ZP_REFERENCE_ROUNDING
    static float madd(float a, float b, float c) { return fusedMultiplyAdd(a, b, c); }
    static F madd(F a, F b, F c) { return fusedMultiplyAdd(a, b, c); }
#else
    static float madd(float a, float b, float c) { return a * b + c; }
    static F madd(F a, F b, F c) { return a * b + c; }
#endif

    static F sqrt(F a) { return F(_mm512_sqrt_ps(a.h[0]), _mm512_sqrt_ps(a.h[1])); }
    static F abs(F a) { return fromBits(bits(a) & I(0x7FFFFFFFu)); }

    static I bits(F a) { return I(_mm512_castps_si512(a.h[0]), _mm512_castps_si512(a.h[1])); }
    static F fromBits(I u) { return F(_mm512_castsi512_ps(u.h[0]), _mm512_castsi512_ps(u.h[1])); }

    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { return I(_mm512_cvttps_epi32(a.h[0]), _mm512_cvttps_epi32(a.h[1])); }

    // Largest whole number not above a, −0 kept: the rounding instruction toward −∞.
    static F floor(F a) {
        constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
        return F(_mm512_roundscale_ps(a.h[0], kDown), _mm512_roundscale_ps(a.h[1], kDown));
    }

    static F toFloat(I a) { return F(_mm512_cvtepi32_ps(a.h[0]), _mm512_cvtepi32_ps(a.h[1])); }
    // The whole unsigned 32-bit word, converted by the processor with one rounding.
    static constexpr bool kDirectUnsignedConversion = true;
    static F unsignedToFloat(I a) { return F(_mm512_cvtepu32_ps(a.h[0]), _mm512_cvtepu32_ps(a.h[1])); }

    // The power's two steps for a half (powPerHalf): whether its bases are all +0 or positive and
    // finite, and powf lane by lane.
    static bool halfIsPositiveFinite(__m512 x) {
        // As unsigned words, +0 up to the largest finite number lie below the bits of +∞.
        return _mm512_cmplt_epu32_mask(_mm512_castps_si512(x), _mm512_set1_epi32(0x7F800000)) == 0xFFFF;
    }
    static __m512 powfHalf(__m512 x, __m512 y) {
        float a[16], b[16], r[16];
        _mm512_storeu_ps(a, x);
        _mm512_storeu_ps(b, y);
        for (int i = 0; i < 16; ++i) r[i] = ::powf(a[i], b[i]);
        return _mm512_loadu_ps(r);
    }
#ifdef ZP_REFERENCE_ROUNDING
    ZP_C_MATH_LANE_BY_LANE(Avx512Backend)
#else
    static F pow(F a, F b, M mask) {
        return powInMask<Avx512Backend>(a, b, mask, [](F base, F exponent) { return powPerHalf<Avx512Backend>(base, exponent); });
    }
    static F exp(F a) { return inlineExp<Avx512Backend>(a); }
    static F log(F a) { return inlineLog<Avx512Backend>(a); }
#endif
};

}  // namespace ZP_KERNEL_NAMESPACE
