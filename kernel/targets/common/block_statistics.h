#pragma once

// The sparse-shading statistic of the 8×8 block walks: one pass of a whole 8×8 block, 16
// samples, with the backend's lumas (fused or not) and mean factor 0.0625; and where each lane's
// samples lie.

#include <cstdint>

#include "kernel/frame/sparse_shading.h"

namespace ZP_KERNEL_NAMESPACE {

// Lane l's quad within an 8×8 block: four reference blocks, lanes 4g..4g+3 in quarter g.
constexpr int kBlockLaneX[16] = {0, 2, 0, 2, 4, 6, 4, 6, 0, 2, 0, 2, 4, 6, 4, 6};
constexpr int kBlockLaneY[16] = {0, 2, 2, 0, 0, 2, 2, 0, 4, 6, 6, 4, 4, 6, 6, 4};

// Sum of 16 values: lane l + lane l + 8, then l + 4, then l + 2, then the last two.
inline float blockChannelSum(const float* c) {
    float s[8];
    for (int i = 0; i < 8; ++i) s[i] = c[i] + c[i + 8];
    for (int i = 0; i < 4; ++i) s[i] = s[i] + s[i + 4];
    for (int i = 0; i < 2; ++i) s[i] = s[i] + s[i + 2];
    return s[0] + s[1];
}

// Fused backends: 0.7152 G, then 0.2126 R and 0.0722 B fused in, in that order. Unfused ones:
// (0.2126 R + 0.7152 G) + 0.0722 B, every product rounded.
template <class B>
inline float blockLuma(float r, float g, float b) {
    if constexpr (B::kFusedMultiplyAdd)
        return B::fusedMultiplyAdd(b, 0.0722f, B::fusedMultiplyAdd(r, 0.2126f, g * 0.7152f));
    else
        return (0.2126f * r + 0.7152f * g) + 0.0722f * b;
}

// True when every squared luma deviation of the 16 samples from their mean lies strictly below
// the threshold; equality and NaN fail.
template <class B>
inline bool blockPassIsFlat(const float* r, const float* g, const float* b, float threshold) {
    const float mean = blockLuma<B>(blockChannelSum(r), blockChannelSum(g), blockChannelSum(b)) * 0.0625f;
    bool flat = true;
    for (int l = 0; l < 16; ++l) {
        const float d = blockLuma<B>(r[l], g[l], b[l]) - mean;
        flat = flat && (d * d < threshold);
    }
    return flat;
}

}  // namespace ZP_KERNEL_NAMESPACE
