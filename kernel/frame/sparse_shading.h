#pragma once

// What every build's tile entries share: the sparse-shading thresholds, the spread test over
// the samples of one pass, the sample positions of a pass, the pass loop of a block with its
// fills, and the packing of a colour into a 0xAARRGGBB pixel.

#include <cstdint>

#include "kernel/math/batch_math.h"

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

// The pixel that pass p takes within every 2×2 quad of a block.
constexpr int kPassX[4] = {0, 1, 0, 1};
constexpr int kPassY[4] = {0, 1, 1, 0};

// Sample positions of pass p in lanes first .. first + n − 1 of fx and fy: lane first + k takes
// the pass's pixel of the quad whose corner lies (quadX[k], quadY[k]) pixels from the block's
// first pixel centre (x0, y0).
template <class F>
inline void setPassPositions(F& fx, F& fy, int first, int n, const int* quadX, const int* quadY, float x0, float y0,
                             int pass) {
    for (int k = 0; k < n; ++k) {
        fx[first + k] = x0 + static_cast<float>(quadX[k] + kPassX[pass]);
        fy[first + k] = y0 + static_cast<float>(quadY[k] + kPassY[pass]);
    }
}

// Fill of skipped pass p from the passes shaded before it, value by value: c1 alone,
// (c1 + c2) × 0.5, or ((c1 + c2) + c3) × 1/3.
template <int N>
inline void fillPass(float (&pass)[4][N], int p, int shadedPasses) {
    for (int i = 0; i < N; ++i) {
        float v = pass[0][i];
        if (shadedPasses == 2) v = (pass[0][i] + pass[1][i]) * 0.5f;
        if (shadedPasses == 3) v = ((pass[0][i] + pass[1][i]) + pass[2][i]) * kThirdWeight;
        pass[p][i] = v;
    }
}

// The passes of one block in order, one shader call each: shade(out, p) fills pass p. The
// adaptive walk stops after pass 1, 2 or 3 when isFlat(samples, threshold) holds for it; the
// passes left out are filled. Returns the number of passes shaded.
template <int N, class ShadePass, class IsFlat>
inline int shadeBlockPasses(float (&pass)[4][N], bool adaptive, ShadePass&& shade, IsFlat&& isFlat) {
    int passes = 0;
    while (passes < 4) {
        shade(pass[passes], passes);
        ++passes;
        if (adaptive && passes < 4 && isFlat(pass[passes - 1], kSpreadThresholds[passes - 1])) break;
    }
    for (int p = passes; p < 4; ++p) fillPass(pass, p, passes);
    return passes;
}

// trunc(min(max(c, 0), 0.99609375) × 256); NaN gives 0.
template <class B>
inline uint32_t packChannel(float c) {
    return static_cast<uint32_t>(B::truncToInt(clampTo<B>(c, 0.0f, 0.99609375f) * 256.0f));
}

template <class B>
inline uint32_t packPixel(float r, float g, float b, float a) {
    return packChannel<B>(a) << 24 | packChannel<B>(r) << 16 | packChannel<B>(g) << 8 | packChannel<B>(b);
}

// Packs lane l's colour from channel arrays that lie `stride` floats apart.
template <class B>
inline uint32_t packLane(const float* rgba, int stride, int l) {
    return packPixel<B>(rgba[l], rgba[stride + l], rgba[2 * stride + l], rgba[3 * stride + l]);
}

}  // namespace ZP_KERNEL_NAMESPACE
