#pragma once

// What every build's tile entries share: the sparse-shading thresholds, the spread test over
// the samples of one pass, the fills, and the packing of a colour into a 0xAARRGGBB pixel.

#include <cstdint>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

// A pass's samples are flat when every squared luma deviation from their mean lies strictly
// below the pass's threshold. The third is one unit above the float nearest to 0.0289.
constexpr float kSpreadThresholds[3] = {0.00140625f, 0.0144f, 0.028900001f};
constexpr float kThirdWeight = 0.33333334f;

// The four samples of one pass, channel-major (red of lanes 0-3, green, blue, alpha), tested
// against a threshold. Equality and NaN fail the test.
inline bool passIsFlat(const float* rgba, float threshold) {
    const float* r = rgba;
    const float* g = rgba + 4;
    const float* b = rgba + 8;
    auto sum4 = [](const float* c) { return (c[1] + c[3]) + (c[0] + c[2]); };
    const float mean = 0.25f * (0.0722f * sum4(b) + (0.7152f * sum4(g) + 0.2126f * sum4(r)));
    for (int k = 0; k < 4; ++k) {
        const float d = (0.0722f * b[k] + (0.7152f * g[k] + 0.2126f * r[k])) - mean;
        if (!(d * d < threshold)) return false;
    }
    return true;
}

// trunc(min(max(c, 0), 0.99609375) × 256); NaN gives 0.
template <class B>
inline uint32_t packChannel(float c) {
    return static_cast<uint32_t>(B::truncToInt(B::min(B::max(c, 0.0f), 0.99609375f) * 256.0f));
}

template <class B>
inline uint32_t packPixel(float r, float g, float b, float a) {
    return packChannel<B>(a) << 24 | packChannel<B>(r) << 16 | packChannel<B>(g) << 8 | packChannel<B>(b);
}

}  // namespace ZP_KERNEL_NAMESPACE
