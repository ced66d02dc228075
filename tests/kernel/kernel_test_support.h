#pragma once

// Helpers for the kernel tests: batches and vectors from lane values, bit comparisons, and the
// processor's fused multiply-add as an independent reference for the kernel's exact products.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "kernel/math/batch_math.h"
#include "kernel/scalar/scalar_kernel.h"

namespace zp_kernel_test {

using B = zp_kernel_scalar::ScalarBackend;
using F = B::F;

inline F lanes(float a, float b, float c, float d) {
    F f;
    f[0] = a;
    f[1] = b;
    f[2] = c;
    f[3] = d;
    return f;
}

// The same vector in every lane.
inline zp_kernel_scalar::Vec3<B> splat(float x, float y, float z) {
    return {F(x), F(y), F(z)};
}

inline uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

inline bool processorHasFma() {
    return __builtin_cpu_supports("fma");
}

// a × b + c rounded once, by the processor.
__attribute__((target("fma"))) inline float hardwareFma(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}

}  // namespace zp_kernel_test
