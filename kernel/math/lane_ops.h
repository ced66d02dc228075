#pragma once

// Operations on a single float lane, the same in every build: bit casts, the processor's
// conversions (NaN and out-of-range values give INT32_MIN), the x86 min and max (the second
// operand when either is NaN), the square root and the reference's floor. Every backend takes
// them over with using-declarations next to its own batch overloads.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

struct LaneOps {
    static float min(float a, float b) { return a < b ? a : b; }
    static float max(float a, float b) { return a > b ? a : b; }
    static float sqrt(float a) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(a))); }
    static float abs(float a) { return fromBits(bits(a) & 0x7FFFFFFFu); }

    static uint32_t bits(float a) { uint32_t u; std::memcpy(&u, &a, 4); return u; }
    static float fromBits(uint32_t u) { float a; std::memcpy(&a, &u, 4); return a; }

    static int32_t truncToInt(float a) { return _mm_cvttss_si32(_mm_set_ss(a)); }
    // Nearest, ties to even (the default rounding mode).
    static int32_t roundToInt(float a) { return _mm_cvtss_si32(_mm_set_ss(a)); }

    // Largest whole number not above a, formed by truncating and stepping down where the
    // truncation lies above (so −0 gives +0); values of 2^23 and more (and NaN) are whole already.
    static float floor(float a) {
        if (!(abs(a) < 8388608.0f)) return a;
        const float t = static_cast<float>(truncToInt(a));
        return t > a ? t - 1.0f : t;
    }
};

// The using-declarations a backend writes to take the lane operations over beside its own.
#define ZP_USE_LANE_OPS                  \
    using LaneOps::min;                  \
    using LaneOps::max;                  \
    using LaneOps::sqrt;                 \
    using LaneOps::abs;                  \
    using LaneOps::bits;                 \
    using LaneOps::fromBits;             \
    using LaneOps::truncToInt;           \
    using LaneOps::roundToInt;           \
    using LaneOps::floor

}  // namespace ZP_KERNEL_NAMESPACE
