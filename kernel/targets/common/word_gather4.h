#pragma once

// Four 32-bit words read one lane at a time, for the builds without a gather instruction. The
// words are joined in registers: four narrow stores read back as one 16-byte load cannot be
// forwarded from the stores and stall.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

// The words at base + 4 × index for the four lanes of index (each index signed).
inline __m128i gatherWords4(const void* base, __m128i index) {
    const uint8_t* b = static_cast<const uint8_t*>(base);
    auto word = [b](uint64_t pair, int upper) {
        const int32_t i = static_cast<int32_t>(static_cast<uint32_t>(pair >> (32 * upper)));
        int32_t w;
        std::memcpy(&w, b + 4 * static_cast<intptr_t>(i), 4);
        return _mm_cvtsi32_si128(w);
    };
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
    const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(low, 0), word(low, 1)),
                              _mm_unpacklo_epi32(word(high, 0), word(high, 1)));
}

// The same for the lanes whose bit (bit k for lane k) is set in active; the other lanes read
// nothing and get 0.
inline __m128i gatherWords4Masked(const void* base, __m128i index, uint32_t active) {
    const uint8_t* b = static_cast<const uint8_t*>(base);
    auto word = [b, active](uint64_t pair, int lane) -> int32_t {
        if (!(active >> lane & 1u)) return 0;
        const int32_t i = static_cast<int32_t>(static_cast<uint32_t>(pair >> (32 * (lane & 1))));
        int32_t w;
        std::memcpy(&w, b + 4 * static_cast<intptr_t>(i), 4);
        return w;
    };
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
    const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
    const int32_t w0 = word(low, 0), w1 = word(low, 1), w2 = word(high, 2), w3 = word(high, 3);
    return _mm_setr_epi32(w0, w1, w2, w3);
}

}  // namespace ZP_KERNEL_NAMESPACE
