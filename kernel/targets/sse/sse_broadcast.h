#pragma once

// A float in all four lanes. GCC 12 builds every constant of four equal floats from its 4-byte
// pool entry with a shuffle (movss, shufps), which takes a register and a shuffle for each
// constant and never serves as a memory operand. It keeps integer constants whole, so a constant
// is written here as its bits in four words: the compiler then loads it, or reads it as the
// operand of the operation, from a 16-byte pool entry. The AND with all ones keeps the compiler
// from folding the words back into floats before it chooses instructions; it folds away itself.

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

__attribute__((always_inline)) inline __m128 broadcast4(float s) {
    if (__builtin_constant_p(s)) {
        const __m128i words = _mm_set1_epi32(std::bit_cast<int32_t>(s));
        return _mm_castsi128_ps(static_cast<__m128i>(
            __builtin_ia32_pand128(static_cast<__v2di>(words), static_cast<__v2di>(_mm_set1_epi32(-1)))));
    }
    return _mm_set1_ps(s);
}

}  // namespace ZP_KERNEL_NAMESPACE
