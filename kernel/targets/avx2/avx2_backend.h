#pragma once

// The AVX2 build's batch type: 16 lanes as two 8-lane halves (lanes 0-7, lanes 8-15), every
// multiply-add of the kernel fused. Same interface as the reference backend.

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

struct Avx2Backend : LaneOps {
    ZP_USE_LANE_OPS;
    static constexpr int kWidth = 16;
#ifndef ZP_REFERENCE_ROUNDING
    // Multiply-adds round once; exact products come from one fused operation.
    static constexpr bool kFusedMultiplyAdd = true;
#else
    // A test-only variant with the reference's rounding and maths routines, which must then give
    // the reference's bits: every multiply-add rounded twice, exp, log and pow from the C library.
    static constexpr bool kFusedMultiplyAdd = false;
#endif

    // A lane mask: all bits of a lane set or clear, per half.
    struct M {
        __m256 h[2];
        friend M operator&(M a, M b) { return {{_mm256_and_ps(a.h[0], b.h[0]), _mm256_and_ps(a.h[1], b.h[1])}}; }
        friend M operator|(M a, M b) { return {{_mm256_or_ps(a.h[0], b.h[0]), _mm256_or_ps(a.h[1], b.h[1])}}; }
        friend M operator!(M a) {
            const __m256 ones = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
            return {{_mm256_xor_ps(a.h[0], ones), _mm256_xor_ps(a.h[1], ones)}};
        }
        // Bit k for lane k.
        uint32_t bits() const {
            return static_cast<uint32_t>(_mm256_movemask_ps(h[0])) | static_cast<uint32_t>(_mm256_movemask_ps(h[1])) << 8;
        }
    };

    struct F {
        __m256 h[2];
        F() = default;
        F(float s) { h[0] = h[1] = _mm256_set1_ps(s); }  // broadcast
        F(__m256 lo, __m256 hi) { h[0] = lo; h[1] = hi; }
        // Lane access through an aliasing type, so that it may mix with the vector operations.
        float& operator[](int i) { return reinterpret_cast<AliasedFloat*>(h)[i]; }
        float operator[](int i) const { return reinterpret_cast<const AliasedFloat*>(h)[i]; }

#define ZP_HALFWISE_OP(op, fn) \
    friend F operator op(F a, F b) { return F(fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])); }
        ZP_HALFWISE_OP(+, _mm256_add_ps)
        ZP_HALFWISE_OP(-, _mm256_sub_ps)
        ZP_HALFWISE_OP(*, _mm256_mul_ps)
        ZP_HALFWISE_OP(/, _mm256_div_ps)
#undef ZP_HALFWISE_OP
        friend F operator-(F a) {
            const __m256 sign = _mm256_set1_ps(-0.0f);
            return F(_mm256_xor_ps(a.h[0], sign), _mm256_xor_ps(a.h[1], sign));
        }

#define ZP_HALFWISE_CMP(op, pred)                                                                  \
    friend M operator op(F a, F b) {                                                               \
        return {{_mm256_cmp_ps(a.h[0], b.h[0], pred), _mm256_cmp_ps(a.h[1], b.h[1], pred)}};      \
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
        __m256i h[2];
        I() = default;
        I(uint32_t s) { h[0] = h[1] = _mm256_set1_epi32(static_cast<int32_t>(s)); }
        I(__m256i lo, __m256i hi) { h[0] = lo; h[1] = hi; }
        uint32_t& operator[](int i) { return reinterpret_cast<AliasedWord*>(h)[i]; }
        uint32_t operator[](int i) const { return reinterpret_cast<const AliasedWord*>(h)[i]; }
#define ZP_HALFWISE_IOP(op, fn) \
    friend I operator op(I a, I b) { return I(fn(a.h[0], b.h[0]), fn(a.h[1], b.h[1])); }
        ZP_HALFWISE_IOP(+, _mm256_add_epi32)
        ZP_HALFWISE_IOP(-, _mm256_sub_epi32)
        ZP_HALFWISE_IOP(*, _mm256_mullo_epi32)
        ZP_HALFWISE_IOP(^, _mm256_xor_si256)
        ZP_HALFWISE_IOP(&, _mm256_and_si256)
        ZP_HALFWISE_IOP(|, _mm256_or_si256)
#undef ZP_HALFWISE_IOP
        friend I operator>>(I a, int n) { return I(_mm256_srli_epi32(a.h[0], n), _mm256_srli_epi32(a.h[1], n)); }
        friend I operator<<(I a, int n) { return I(_mm256_slli_epi32(a.h[0], n), _mm256_slli_epi32(a.h[1], n)); }
    };

    // Shift left by a count per lane, each count in [0, 31].
    static I shiftLeft(I a, I count) { return I(_mm256_sllv_epi32(a.h[0], count.h[0]), _mm256_sllv_epi32(a.h[1], count.h[1])); }
    // Shift right by n, copying the sign bit (the lanes read as signed 32-bit numbers).
    static I shiftRightArithmetic(I a, int n) { return I(_mm256_srai_epi32(a.h[0], n), _mm256_srai_epi32(a.h[1], n)); }

    // Gather of 32-bit words: each lane in the mask reads the word at base + 4 × index (index
    // signed); lanes outside the mask read nothing (the processor skips them) and get 0.
    static I gather32(const void* base, I index, M mask) {
        const int* b = static_cast<const int*>(base);
        const __m256i zero = _mm256_setzero_si256();
        return I(_mm256_mask_i32gather_epi32(zero, b, index.h[0], _mm256_castps_si256(mask.h[0]), 4),
                 _mm256_mask_i32gather_epi32(zero, b, index.h[1], _mm256_castps_si256(mask.h[1]), 4));
    }

    static M allLanes() {
        const __m256 ones = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        return {{ones, ones}};
    }
    static bool any(M m) { return !_mm256_testz_ps(_mm256_or_ps(m.h[0], m.h[1]), _mm256_or_ps(m.h[0], m.h[1])); }
    static bool all(M m) { return m.bits() == 0xFFFFu; }

    static F select(M m, F a, F b) {
        return F(_mm256_blendv_ps(b.h[0], a.h[0], m.h[0]), _mm256_blendv_ps(b.h[1], a.h[1], m.h[1]));
    }
    static I select(M m, I a, I b) {
        return I(_mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b.h[0]), _mm256_castsi256_ps(a.h[0]), m.h[0])),
                 _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b.h[1]), _mm256_castsi256_ps(a.h[1]), m.h[1])));
    }

    // x86 rule: the second operand when either is NaN (minps and maxps follow it).
    static F min(F a, F b) { return F(_mm256_min_ps(a.h[0], b.h[0]), _mm256_min_ps(a.h[1], b.h[1])); }
    static F max(F a, F b) { return F(_mm256_max_ps(a.h[0], b.h[0]), _mm256_max_ps(a.h[1], b.h[1])); }

    // a * b + c rounded once.
    static float fusedMultiplyAdd(float a, float b, float c) {
        return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
    }
    static F fusedMultiplyAdd(F a, F b, F c) {
        return F(_mm256_fmadd_ps(a.h[0], b.h[0], c.h[0]), _mm256_fmadd_ps(a.h[1], b.h[1], c.h[1]));
    }
#ifndef ZP_REFERENCE_ROUNDING
    static float madd(float a, float b, float c) { return fusedMultiplyAdd(a, b, c); }
    static F madd(F a, F b, F c) { return fusedMultiplyAdd(a, b, c); }
#else
    static float madd(float a, float b, float c) { return a * b + c; }
    static F madd(F a, F b, F c) { return a * b + c; }
#endif

    static F sqrt(F a) { return F(_mm256_sqrt_ps(a.h[0]), _mm256_sqrt_ps(a.h[1])); }
    static F abs(F a) {
        const __m256 m = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
        return F(_mm256_and_ps(a.h[0], m), _mm256_and_ps(a.h[1], m));
    }

    static I bits(F a) { return I(_mm256_castps_si256(a.h[0]), _mm256_castps_si256(a.h[1])); }
    static F fromBits(I u) { return F(_mm256_castsi256_ps(u.h[0]), _mm256_castsi256_ps(u.h[1])); }

    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { return I(_mm256_cvttps_epi32(a.h[0]), _mm256_cvttps_epi32(a.h[1])); }

    // Largest whole number not above a, −0 kept: the rounding instruction toward −∞.
    static F floor(F a) { return F(_mm256_floor_ps(a.h[0]), _mm256_floor_ps(a.h[1])); }

    static F toFloat(I a) { return F(_mm256_cvtepi32_ps(a.h[0]), _mm256_cvtepi32_ps(a.h[1])); }
    // The 32 bits read as an unsigned number, rounded once: the high 16 bits times 2^16 and the
    // low 16 bits are both exact, so their sum is the one rounding.
    static F unsignedToFloat(I a) {
        const I hi = a >> 16;
        const I lo = a & I(0xFFFFu);
        return toFloat(hi) * F(65536.0f) + toFloat(lo);
    }

    // The power's two steps for a half (powPerHalf): whether its bases are all +0 or positive and
    // finite, and powf lane by lane.
    static bool halfIsPositiveFinite(__m256 x) {
        const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ),
                                        _mm256_cmp_ps(x, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ));
        return _mm256_movemask_ps(ok) == 0xFF && _mm256_movemask_ps(x) == 0;
    }
    static __m256 powfHalf(__m256 x, __m256 y) {
        float a[8], b[8], r[8];
        _mm256_storeu_ps(a, x);
        _mm256_storeu_ps(b, y);
        for (int i = 0; i < 8; ++i) r[i] = ::powf(a[i], b[i]);
        return _mm256_loadu_ps(r);
    }
#ifdef ZP_REFERENCE_ROUNDING
    ZP_C_MATH_LANE_BY_LANE(Avx2Backend)
#else
    static F pow(F a, F b, M mask) {
        return powInMask<Avx2Backend>(a, b, mask, [](F base, F exponent) { return powPerHalf<Avx2Backend>(base, exponent); });
    }
    static F exp(F a) { return inlineExp<Avx2Backend>(a); }
    static F log(F a) { return inlineLog<Avx2Backend>(a); }
#endif
};

}  // namespace ZP_KERNEL_NAMESPACE
