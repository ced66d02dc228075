#pragma once

// The AVX2 build's tile walk: 8×8 blocks, each in up to four passes of 16 samples (one pixel of
// every 2×2 quad per pass). The adaptive walk tests the 16 samples of a pass after passes 1-3.
// The shader is a parameter so that the walk can be driven by any batch shader.

#include <cstdint>

#include "kernel/targets/common/block_statistics.h"
#include "kernel/targets/common/block_store_8x8.h"

namespace ZP_KERNEL_NAMESPACE {

// The four passes of one block, each red, green, blue and alpha of lanes 0-15.
struct BlockColours8x8 {
    float pass[4][64];
};

template <class Shader>
inline void shadeBlockPass(Shader& shader, float* out, float x0, float y0, int pass) {
    Backend::F fx, fy;
    for (int l = 0; l < 16; ++l) {
        fx[l] = x0 + static_cast<float>(kBlockLaneX[l] + kBlockPassX[pass]);
        fy[l] = y0 + static_cast<float>(kBlockLaneY[l] + kBlockPassY[pass]);
    }
    shader(out, fx, fy);
}

// Fill of a pass from the passes before it: s1 alone, (s1 + s2) × 0.5, or ((s1 + s2) + s3) × 1/3.
inline void fillBlockPass(BlockColours8x8& c, int pass, int shadedPasses) {
    for (int i = 0; i < 64; ++i) {
        float v = c.pass[0][i];
        if (shadedPasses == 2) v = (c.pass[0][i] + c.pass[1][i]) * 0.5f;
        if (shadedPasses == 3) v = ((c.pass[0][i] + c.pass[1][i]) + c.pass[2][i]) * kThirdWeight;
        c.pass[pass][i] = v;
    }
}

// Shades one block; returns the number of shader calls it made.
template <class Shader>
inline int shadeBlock8x8(Shader& shader, BlockColours8x8& c, float x0, float y0, bool adaptive) {
    int passes = 0;
    while (passes < 4) {
        shadeBlockPass(shader, c.pass[passes], x0, y0, passes);
        ++passes;
        const float* p = c.pass[passes - 1];
        if (adaptive && passes < 4 && blockPassIsFlat<Backend>(p, p + 16, p + 32, kSpreadThresholds[passes - 1]))
            break;
    }
    for (int p = passes; p < 4; ++p) fillBlockPass(c, p, passes);
    return passes;
}

// Both tile entries: the tile's 8×8 blocks row by row from the bottom, left to right.
template <class Shader>
inline void walkTile(Shader& shader, bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY,
                     int32_t rowPitch, uint32_t* pixels) {
    if (tileSize <= 0 || tileSize % 8 != 0) return;
    const int64_t pitch = rowPitch;
    const int32_t x0 = tileX * tileSize, y0 = tileY * tileSize;
    const float left = static_cast<float>(x0) + 0.5f, bottom = static_cast<float>(y0) + 0.5f;
    for (int32_t by = 0; by < tileSize; by += 8) {
        uint8_t* rowBase = reinterpret_cast<uint8_t*>(pixels) + static_cast<int64_t>(y0 + by) * pitch;
        for (int32_t bx = 0; bx < tileSize; bx += 8) {
            BlockColours8x8 colours;
            shadeBlock8x8(shader, colours, left + static_cast<float>(bx), bottom + static_cast<float>(by), adaptive);
            uint32_t packed[64];
            for (int p = 0; p < 4; ++p)
                for (int l = 0; l < 16; ++l) packed[16 * p + l] = packLane<Backend>(colours.pass[p], 16, l);
            zp_block_store::storeBlock8x8(reinterpret_cast<uint32_t*>(rowBase + 4 * static_cast<int64_t>(x0 + bx)),
                                          pitch, packed);
        }
    }
}

}  // namespace ZP_KERNEL_NAMESPACE
