#pragma once

// The reference build's batch type: four lanes, each operation a plain single-precision operation
// on every lane, nothing fused. The shared kernel templates are written against this interface;
// the vector builds supply the same names over their registers.

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#ifndef ZP_KERNEL_NAMESPACE
#error "A kernel build defines ZP_KERNEL_NAMESPACE before it includes the kernel."
#endif

#include "kernel/math/c_math_lanes.h"
#include "kernel/math/lane_ops.h"

namespace ZP_KERNEL_NAMESPACE {

struct ScalarBackend : LaneOps {
    ZP_USE_LANE_OPS;
    static constexpr int kWidth = 4;
    // Multiply-adds round the product and the sum separately; exact products use Dekker's split.
    static constexpr bool kFusedMultiplyAdd = false;

    struct M {
        bool v[kWidth];
        friend M operator&(M a, M b) { M r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] && b.v[i]; return r; }
        friend M operator|(M a, M b) { M r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] || b.v[i]; return r; }
        friend M operator!(M a) { M r; for (int i = 0; i < kWidth; ++i) r.v[i] = !a.v[i]; return r; }
    };

    struct F {
        float v[kWidth];
        F() = default;
        F(float s) { for (int i = 0; i < kWidth; ++i) v[i] = s; }  // broadcast
        float& operator[](int i) { return v[i]; }
        float operator[](int i) const { return v[i]; }

#define ZP_LANEWISE_OP(op)                                                                 \
    friend F operator op(F a, F b) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] op b.v[i]; return r; }
        ZP_LANEWISE_OP(+)
        ZP_LANEWISE_OP(-)
        ZP_LANEWISE_OP(*)
        ZP_LANEWISE_OP(/)
#undef ZP_LANEWISE_OP
        friend F operator-(F a) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = -a.v[i]; return r; }

#define ZP_LANEWISE_CMP(op)                                                                \
    friend M operator op(F a, F b) { M r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] op b.v[i]; return r; }
        ZP_LANEWISE_CMP(<)
        ZP_LANEWISE_CMP(<=)
        ZP_LANEWISE_CMP(>)
        ZP_LANEWISE_CMP(>=)
        ZP_LANEWISE_CMP(==)
        ZP_LANEWISE_CMP(!=)
#undef ZP_LANEWISE_CMP
    };

    // 32-bit integers; all arithmetic wraps modulo 2^32.
    struct I {
        uint32_t v[kWidth];
        I() = default;
        I(uint32_t s) { for (int i = 0; i < kWidth; ++i) v[i] = s; }
        friend I operator+(I a, I b) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] + b.v[i]; return r; }
        friend I operator-(I a, I b) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] - b.v[i]; return r; }
        friend I operator*(I a, I b) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] * b.v[i]; return r; }
        friend I operator^(I a, I b) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] ^ b.v[i]; return r; }
        friend I operator>>(I a, int n) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] >> n; return r; }
        friend I operator<<(I a, int n) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] << n; return r; }
        friend I operator&(I a, I b) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] & b.v[i]; return r; }
    };

    // Shift left by a count per lane, each count in [0, 31].
    static I shiftLeft(I a, I count) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = a.v[i] << count.v[i]; return r; }
    // Shift right by n, copying the sign bit (the lanes read as signed 32-bit numbers).
    static I shiftRightArithmetic(I a, int n) {
        I r;
        for (int i = 0; i < kWidth; ++i) r.v[i] = static_cast<uint32_t>(static_cast<int32_t>(a.v[i]) >> n);
        return r;
    }

    // Gather of 32-bit words: each lane in the mask reads the word at base + 4 × index, with index
    // read as a signed 32-bit number; lanes outside the mask read nothing and get 0. Texel fetches
    // (base = a texture chain's start) and level-table lookups (base = a TextureSlot array) go
    // through it.
    static I gather32(const void* base, I index, M mask) {
        I r;
        for (int i = 0; i < kWidth; ++i) {
            r.v[i] = 0;
            if (mask.v[i])
                std::memcpy(&r.v[i], static_cast<const uint8_t*>(base) + 4 * static_cast<intptr_t>(static_cast<int32_t>(index.v[i])), 4);
        }
        return r;
    }

    static M allLanes() { M m; for (int i = 0; i < kWidth; ++i) m.v[i] = true; return m; }
    static bool any(M m) { bool r = false; for (int i = 0; i < kWidth; ++i) r = r || m.v[i]; return r; }
    static bool all(M m) { bool r = true; for (int i = 0; i < kWidth; ++i) r = r && m.v[i]; return r; }

    static F select(M m, F a, F b) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = m.v[i] ? a.v[i] : b.v[i]; return r; }
    static I select(M m, I a, I b) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = m.v[i] ? a.v[i] : b.v[i]; return r; }

    // x86 rule: the second operand when either is NaN.
    static F min(F a, F b) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = min(a.v[i], b.v[i]); return r; }
    static F max(F a, F b) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = max(a.v[i], b.v[i]); return r; }

    // a * b + c: product and sum each rounded in this build.
    static float madd(float a, float b, float c) { return a * b + c; }
    static F madd(F a, F b, F c) { return a * b + c; }

    static F sqrt(F a) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = std::sqrt(a.v[i]); return r; }
    static F abs(F a) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = abs(a.v[i]); return r; }

    static I bits(F a) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = bits(a.v[i]); return r; }
    static F fromBits(I u) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = fromBits(u.v[i]); return r; }

    // The processor's truncating conversion: NaN and out-of-range values give INT32_MIN.
    static I truncToInt(F a) { I r; for (int i = 0; i < kWidth; ++i) r.v[i] = static_cast<uint32_t>(truncToInt(a.v[i])); return r; }

    // Largest whole number not above a; values of 2^23 and more (and NaN) are whole already.
    static F floor(F a) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = floor(a.v[i]); return r; }

    static F toFloat(I a) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = static_cast<float>(static_cast<int32_t>(a.v[i])); return r; }
    // The 32 bits read as an unsigned number, rounded to the nearest float.
    static F unsignedToFloat(I a) { F r; for (int i = 0; i < kWidth; ++i) r.v[i] = static_cast<float>(a.v[i]); return r; }

    ZP_C_MATH_LANE_BY_LANE(ScalarBackend)
};

}  // namespace ZP_KERNEL_NAMESPACE
