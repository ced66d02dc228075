#pragma once

// The AVX build's 8-lane powf, expf and logf, one call per 8-lane half: our own exponential and
// logarithm, every product and sum rounded on its own. Lane by lane they give the C functions'
// special values exactly and their other values within an ulp or a few, not always the same bits.
// They need no 256-bit integer arithmetic, which AVX lacks: the exponent bits are reached through
// conversions and bitwise operations on floats.

#include <immintrin.h>

#include <cstdint>

#include "kernel/kernel_namespace.h"
#include "kernel/targets/common/vector_powf.h"

namespace ZP_KERNEL_NAMESPACE {

// One 8-lane half as a batch type of its own, for the math routines.
struct AvxHalf {
    static constexpr bool kFusedMultiplyAdd = false;

    // A lane mask: all bits of a lane set or clear.
    struct M {
        __m256 v;
        friend M operator&(M a, M b) { return {_mm256_and_ps(a.v, b.v)}; }
        friend M operator|(M a, M b) { return {_mm256_or_ps(a.v, b.v)}; }
        friend M operator!(M a) { return {_mm256_xor_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))}; }
    };

    struct F {
        __m256 v;
        F() = default;
        F(float s) : v(_mm256_set1_ps(s)) {}  // broadcast
        explicit F(__m256 a) : v(a) {}
        friend F operator+(F a, F b) { return F(_mm256_add_ps(a.v, b.v)); }
        friend F operator-(F a, F b) { return F(_mm256_sub_ps(a.v, b.v)); }
        friend F operator*(F a, F b) { return F(_mm256_mul_ps(a.v, b.v)); }
        friend M operator<(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
        friend M operator<=(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
        friend M operator>(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
        friend M operator>=(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
        friend M operator==(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
        friend M operator!=(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)}; }
    };

    // 32-bit words, for the bits of a float: only bitwise operations, which AVX has on floats.
    struct I {
        __m256i v;
        I() = default;
        I(uint32_t s) : v(_mm256_set1_epi32(static_cast<int32_t>(s))) {}
        explicit I(__m256i a) : v(a) {}
        friend I operator&(I a, I b) { return I(_mm256_castps_si256(_mm256_and_ps(asFloats(a), asFloats(b)))); }
        friend I operator|(I a, I b) { return I(_mm256_castps_si256(_mm256_or_ps(asFloats(a), asFloats(b)))); }
        static __m256 asFloats(I a) { return _mm256_castsi256_ps(a.v); }
    };

    // Bitwise, since the mask lanes are all ones or all zeros (a blend instruction whose mask is a
    // comparison becomes per-lane branches with GCC's AVX code).
    static F select(M m, F a, F b) { return F(_mm256_or_ps(_mm256_and_ps(m.v, a.v), _mm256_andnot_ps(m.v, b.v))); }
    // x86 rule: the second operand when either is NaN.
    static F min(F a, F b) { return F(_mm256_min_ps(a.v, b.v)); }
    static F max(F a, F b) { return F(_mm256_max_ps(a.v, b.v)); }
    static F madd(F a, F b, F c) { return a * b + c; }
    static F abs(F a) { return F(_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)))); }
    static I bits(F a) { return I(_mm256_castps_si256(a.v)); }
    static F fromBits(I u) { return F(_mm256_castsi256_ps(u.v)); }
    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { return I(_mm256_cvttps_epi32(a.v)); }
    static F toFloat(I a) { return F(_mm256_cvtepi32_ps(a.v)); }
};

inline __m256 powf8(__m256 x, __m256 y) { return powLikeC<AvxHalf>(AvxHalf::F(x), AvxHalf::F(y)).v; }
inline __m256 expf8(__m256 x) { return inlineExp<AvxHalf, ExpRange::kFull>(AvxHalf::F(x)).v; }
inline __m256 logf8(__m256 x) { return inlineLog<AvxHalf>(AvxHalf::F(x)).v; }

}  // namespace ZP_KERNEL_NAMESPACE
