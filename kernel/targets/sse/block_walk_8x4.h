#pragma once

// The SSE builds' tile walk: 8×4 blocks, each in up to four passes of 8 samples (one pixel of
// every 2×2 quad per pass; lanes 0-3 the left half's quads, lanes 4-7 the right half's). The
// adaptive walk tests the 8 samples of a pass after passes 1-3. The shader is a parameter so
// that the walk can be driven by any batch shader.

#include <cstdint>

#include "kernel/frame/sparse_shading.h"
#include "kernel/targets/sse/block_store_8x4.h"
#include "kernel/frame/tile_walk.h"

namespace ZP_KERNEL_NAMESPACE {

// Corner of lane l's quad within the 8×4 block.
constexpr int kHalfLaneX[8] = {0, 2, 0, 2, 4, 6, 4, 6};
constexpr int kHalfLaneY[8] = {0, 2, 2, 0, 0, 2, 2, 0};

// Sum of 8 values: lane i + lane i + 4 into t0..t3, then (t1 + t3) + (t0 + t2).
inline float halfPairSum(const float* c) {
    float t[4];
    for (int i = 0; i < 4; ++i) t[i] = c[i] + c[i + 4];
    return (t[1] + t[3]) + (t[0] + t[2]);
}

// (0.7152 G + 0.2126 R) + 0.0722 B, each product and sum rounded.
inline float separateLuma(float r, float g, float b) {
    return (0.7152f * g + 0.2126f * r) + 0.0722f * b;
}

// True when every squared luma deviation of the 8 samples from their mean lies strictly below
// the threshold; equality and NaN fail.
inline bool halfPairPassIsFlat(const float* r, const float* g, const float* b, float threshold) {
    const float mean = separateLuma(halfPairSum(r), halfPairSum(g), halfPairSum(b)) * 0.125f;
    bool flat = true;
    for (int l = 0; l < 8; ++l) {
        const float d = separateLuma(r[l], g[l], b[l]) - mean;
        flat = flat && (d * d < threshold);
    }
    return flat;
}

// The four passes of one block, each red, green, blue and alpha of lanes 0-7.
struct BlockColours8x4 {
    float pass[4][32];
};

// Shades one block; returns the number of shader calls it made.
template <class Shader>
inline int shadeBlock8x4(Shader& shader, BlockColours8x4& c, float x0, float y0, bool adaptive) {
    return shadeBlockPasses(
        c.pass, adaptive,
        [&](float* out, int pass) {
            Backend::F fx, fy;
            setPassPositions(fx, fy, 0, 8, kHalfLaneX, kHalfLaneY, x0, y0, pass);
            shader(out, fx, fy);
        },
        [](const float* p, float threshold) { return halfPairPassIsFlat(p, p + 8, p + 16, threshold); });
}

// Both tile entries: the tile's 8×4 blocks row by row from the bottom, left to right.
template <class Shader>
inline void walkTile(Shader& shader, bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY,
                     int32_t rowPitch, uint32_t* pixels) {
    walkTileBlocks<8, 4>(
        tileSize, tileX, tileY, rowPitch, pixels,
        [&](uint32_t* packed, float x0, float y0) {
            BlockColours8x4 colours;
            shadeBlock8x4(shader, colours, x0, y0, adaptive);
            for (int p = 0; p < 4; ++p)
                for (int l = 0; l < 8; ++l) packed[8 * p + l] = packLane<Backend>(colours.pass[p], 8, l);
        },
        zp_block_store::storeBlock8x4);
}

}  // namespace ZP_KERNEL_NAMESPACE
