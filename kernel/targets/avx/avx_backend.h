#pragma once

// The AVX build's batch type: 16 lanes as two 8-lane float halves (lanes 0-7, lanes 8-15), every
// multiply-add rounded twice as in the reference. AVX has no 256-bit integer instructions, so the
// integers are four 4-lane quarters. There is no gather either: a gather reads its words one lane
// at a time, every lane under a full mask, only the masked lanes otherwise.
// Same interface as the reference backend.

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/targets/avx/avx_math.h"

#include "kernel/math/lane_ops.h"
#include "kernel/math/c_math_lanes.h"
#include "kernel/targets/common/word_gather4.h"

namespace ZP_KERNEL_NAMESPACE {

typedef float AvxAliasedFloat __attribute__((may_alias));
typedef uint32_t AvxAliasedWord __attribute__((may_alias));

struct AvxBackend : LaneOps {
    ZP_USE_LANE_OPS;
    static constexpr int kWidth = 16;
    // Products and sums round separately; exact products use Dekker's split.
    static constexpr bool kFusedMultiplyAdd = false;

    static __m256 allOnes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }

    // A lane mask: all bits of a lane set or clear, per half.
    struct M {
        __m256 h[2];
        friend M operator&(M a, M b) { return {{_mm256_and_ps(a.h[0], b.h[0]), _mm256_and_ps(a.h[1], b.h[1])}}; }
        friend M operator|(M a, M b) { return {{_mm256_or_ps(a.h[0], b.h[0]), _mm256_or_ps(a.h[1], b.h[1])}}; }
        friend M operator!(M a) {
            const __m256 ones = allOnes();
            return {{_mm256_xor_ps(a.h[0], ones), _mm256_xor_ps(a.h[1], ones)}};
        }
        // Bit k for lane k.
        uint32_t bits() const {
            return static_cast<uint32_t>(_mm256_movemask_ps(h[0])) | static_cast<uint32_t>(_mm256_movemask_ps(h[1])) << 8;
        }
        // Quarter q (lanes 4q to 4q + 3) as a 4-lane integer mask.
        __m128i quarter(int q) const {
            const __m256 half = h[q >> 1];
            return _mm_castps_si128((q & 1) ? _mm256_extractf128_ps(half, 1) : _mm256_castps256_ps128(half));
        }
    };

    struct F {
        __m256 h[2];
        F() = default;
        F(float s) { h[0] = h[1] = _mm256_set1_ps(s); }  // broadcast
        F(__m256 lo, __m256 hi) { h[0] = lo; h[1] = hi; }
        // Lane access through an aliasing type, so that it may mix with the vector operations.
        float& operator[](int i) { return reinterpret_cast<AvxAliasedFloat*>(h)[i]; }
        float operator[](int i) const { return reinterpret_cast<const AvxAliasedFloat*>(h)[i]; }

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

    // 32-bit integers in four 4-lane quarters; all arithmetic wraps modulo 2^32.
    struct I {
        __m128i q[4];
        I() = default;
        I(uint32_t s) { q[0] = q[1] = q[2] = q[3] = _mm_set1_epi32(static_cast<int32_t>(s)); }
        uint32_t& operator[](int i) { return reinterpret_cast<AvxAliasedWord*>(q)[i]; }
        uint32_t operator[](int i) const { return reinterpret_cast<const AvxAliasedWord*>(q)[i]; }
#define ZP_QUARTERWISE_IOP(op, fn)                                                                 \
    friend I operator op(I a, I b) {                                                               \
        I r;                                                                                       \
        for (int k = 0; k < 4; ++k) r.q[k] = fn(a.q[k], b.q[k]);                                   \
        return r;                                                                                  \
    }
        ZP_QUARTERWISE_IOP(+, _mm_add_epi32)
        ZP_QUARTERWISE_IOP(-, _mm_sub_epi32)
        ZP_QUARTERWISE_IOP(*, _mm_mullo_epi32)
        ZP_QUARTERWISE_IOP(^, _mm_xor_si128)
        ZP_QUARTERWISE_IOP(&, _mm_and_si128)
        ZP_QUARTERWISE_IOP(|, _mm_or_si128)
#undef ZP_QUARTERWISE_IOP
        friend I operator>>(I a, int n) {
            I r;
            for (int k = 0; k < 4; ++k) r.q[k] = _mm_srli_epi32(a.q[k], n);
            return r;
        }
        friend I operator<<(I a, int n) {
            I r;
            for (int k = 0; k < 4; ++k) r.q[k] = _mm_slli_epi32(a.q[k], n);
            return r;
        }
    };

    // A float half as two integer quarters, and back.
    static void splitHalf(__m256i h, __m128i& lo, __m128i& hi) {
        lo = _mm256_castsi256_si128(h);
        hi = _mm256_extractf128_si256(h, 1);
    }
    static __m256i joinQuarters(__m128i lo, __m128i hi) {
        return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    static I fromHalves(__m256i lo, __m256i hi) {
        I r;
        splitHalf(lo, r.q[0], r.q[1]);
        splitHalf(hi, r.q[2], r.q[3]);
        return r;
    }

    // The 16 lanes through memory, for the steps that AVX cannot do on vectors.
    static void storeWords(uint32_t* words, I a) {
        for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 4 * k), a.q[k]);
    }
    static I loadWords(const uint32_t* words) {
        I r;
        for (int k = 0; k < 4; ++k) r.q[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * k));
        return r;
    }

    // Shift left by a count per lane, each count in [0, 31]: a product with 2^count, built in a
    // float's exponent field (2^31 converts to 0x80000000, which is the word wanted).
    static I shiftLeft(I a, I count) {
        I r;
        for (int k = 0; k < 4; ++k) {
            const __m128 power = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(count.q[k], _mm_set1_epi32(127)), 23));
            r.q[k] = _mm_mullo_epi32(a.q[k], _mm_cvttps_epi32(power));
        }
        return r;
    }
    // Shift right by n, copying the sign bit (the lanes read as signed 32-bit numbers).
    static I shiftRightArithmetic(I a, int n) {
        I r;
        for (int k = 0; k < 4; ++k) r.q[k] = _mm_srai_epi32(a.q[k], n);
        return r;
    }

    // Gather of 32-bit words: each lane in the mask reads the word at base + 4 × index (index
    // signed); lanes outside the mask read nothing and get 0. A full mask loads every lane
    // without a test.
    static I gather32(const void* base, I index, M mask) {
        const uint32_t active = mask.bits();
        if (active == 0xFFFFu) {
            I r;
            for (int k = 0; k < 4; ++k) r.q[k] = gatherWords4(base, index.q[k]);
            return r;
        }
        uint32_t at[kWidth], words[kWidth];
        storeWords(at, index);
        for (int i = 0; i < kWidth; ++i) {
            words[i] = 0;
            if (active & (1u << i))
                std::memcpy(&words[i], static_cast<const uint8_t*>(base) + 4 * static_cast<intptr_t>(static_cast<int32_t>(at[i])), 4);
        }
        return loadWords(words);
    }

    static M allLanes() {
        const __m256 ones = allOnes();
        return {{ones, ones}};
    }
    static bool any(M m) { return !_mm256_testz_ps(_mm256_or_ps(m.h[0], m.h[1]), _mm256_or_ps(m.h[0], m.h[1])); }
    static bool all(M m) { return m.bits() == 0xFFFFu; }

    // Bitwise: GCC turns a 256-bit blendv whose mask is a comparison into one branch per lane
    // when AVX2 is off. The mask lanes are all ones or all zeros, so the bits are the same.
    static __m256 blendHalf(__m256 m, __m256 a, __m256 b) { return _mm256_or_ps(_mm256_and_ps(m, a), _mm256_andnot_ps(m, b)); }
    static F select(M m, F a, F b) { return F(blendHalf(m.h[0], a.h[0], b.h[0]), blendHalf(m.h[1], a.h[1], b.h[1])); }
    static I select(M m, I a, I b) {
        I r;
        for (int k = 0; k < 4; ++k) {
            const __m128 mq = _mm_castsi128_ps(m.quarter(k));
            r.q[k] = _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(b.q[k]), _mm_castsi128_ps(a.q[k]), mq));
        }
        return r;
    }

    // x86 rule: the second operand when either is NaN (minps and maxps follow it).
    static F min(F a, F b) { return F(_mm256_min_ps(a.h[0], b.h[0]), _mm256_min_ps(a.h[1], b.h[1])); }
    static F max(F a, F b) { return F(_mm256_max_ps(a.h[0], b.h[0]), _mm256_max_ps(a.h[1], b.h[1])); }

    // a * b + c: product and sum each rounded.
    static float madd(float a, float b, float c) { return a * b + c; }
    static F madd(F a, F b, F c) { return a * b + c; }

    static F sqrt(F a) { return F(_mm256_sqrt_ps(a.h[0]), _mm256_sqrt_ps(a.h[1])); }
    static F abs(F a) {
        const __m256 m = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
        return F(_mm256_and_ps(a.h[0], m), _mm256_and_ps(a.h[1], m));
    }

    static I bits(F a) { return fromHalves(_mm256_castps_si256(a.h[0]), _mm256_castps_si256(a.h[1])); }
    static F fromBits(I u) {
        return F(_mm256_castsi256_ps(joinQuarters(u.q[0], u.q[1])), _mm256_castsi256_ps(joinQuarters(u.q[2], u.q[3])));
    }

    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { return fromHalves(_mm256_cvttps_epi32(a.h[0]), _mm256_cvttps_epi32(a.h[1])); }

    // Largest whole number not above a, −0 kept: the rounding instruction toward −∞.
    static F floor(F a) { return F(_mm256_floor_ps(a.h[0]), _mm256_floor_ps(a.h[1])); }

    static F toFloat(I a) {
        return F(_mm256_cvtepi32_ps(joinQuarters(a.q[0], a.q[1])), _mm256_cvtepi32_ps(joinQuarters(a.q[2], a.q[3])));
    }
    // The 32 bits read as an unsigned number, rounded once: the high 16 bits times 2^16 and the
    // low 16 bits are both exact, so their sum is the one rounding.
    static F unsignedToFloat(I a) {
        const I hi = a >> 16;
        const I lo = a & I(0xFFFFu);
        return toFloat(hi) * F(65536.0f) + toFloat(lo);
    }

#ifdef ZP_REFERENCE_ROUNDING
    ZP_C_MATH_LANE_BY_LANE(AvxBackend)
#else
    // Each is two calls of the 8-lane routine, half 0 first.
    static F pow(F a, F b, M mask) {
        return powInMask<AvxBackend>(a, b, mask, [](F base, F exponent) {
            const __m256 lo = powf8(base.h[0], exponent.h[0]);
            return F(lo, powf8(base.h[1], exponent.h[1]));
        });
    }
    static F exp(F a) {
        const __m256 lo = expf8(a.h[0]);
        return F(lo, expf8(a.h[1]));
    }
    static F log(F a) {
        const __m256 lo = logf8(a.h[0]);
        return F(lo, logf8(a.h[1]));
    }
#endif
};

}  // namespace ZP_KERNEL_NAMESPACE
