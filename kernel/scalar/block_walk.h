#pragma once

// The reference build's tile walk: 4×4 blocks, one sample of each 2×2 quad per batch, in up to
// four passes. The shader is a parameter so that the walk can be driven by any batch shader.

#include <cstdint>

#include "kernel/scalar/scalar_kernel.h"
#include "kernel/sparse_shading.h"

namespace ZP_KERNEL_NAMESPACE {

// Corner of lane k's quad within the block, and the pixel that pass p takes within every quad.
constexpr int kQuadDx[4] = {0, 2, 0, 2};
constexpr int kQuadDy[4] = {0, 2, 2, 0};
constexpr int kPassDx[4] = {0, 1, 0, 1};
constexpr int kPassDy[4] = {0, 1, 1, 0};

// Index 4 × (pass − 1) + lane of the packed block for each pixel, row dy by column.
constexpr int kStoreOrder[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};

// Writes one block's 16 packed pixels, given in pass order, into four buffer rows.
inline void storeBlock(uint32_t* dst, int64_t rowPitch, const uint32_t* packed) {
    for (int dy = 0; dy < 4; ++dy) {
        uint32_t* row = dst + dy * (rowPitch / 4);
        for (int dx = 0; dx < 4; ++dx) row[dx] = packed[kStoreOrder[dy][dx]];
    }
}

// Colours of the block's four passes, each red, green, blue and alpha of lanes 0-3.
struct BlockColours {
    float pass[4][16];
};

template <class Shader>
inline void shadePass(Shader& shader, float* out, float x0, float y0, int pass) {
    ScalarBackend::F fx, fy;
    for (int k = 0; k < 4; ++k) {
        fx[k] = x0 + static_cast<float>(kQuadDx[k] + kPassDx[pass]);
        fy[k] = y0 + static_cast<float>(kQuadDy[k] + kPassDy[pass]);
    }
    shader(out, fx, fy);
}

// Fill of a pass from the passes before it: c1 alone, (c1 + c2) × 0.5, or ((c1 + c2) + c3) × 1/3.
inline void fillPass(BlockColours& c, int pass, int shadedPasses) {
    for (int i = 0; i < 16; ++i) {
        float v = c.pass[0][i];
        if (shadedPasses == 2) v = (c.pass[0][i] + c.pass[1][i]) * 0.5f;
        if (shadedPasses == 3) v = ((c.pass[0][i] + c.pass[1][i]) + c.pass[2][i]) * kThirdWeight;
        c.pass[pass][i] = v;
    }
}

inline void packBlock(const BlockColours& c, uint32_t* packed) {
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 4; ++k)
            packed[4 * p + k] = packPixel<ScalarBackend>(c.pass[p][k], c.pass[p][4 + k], c.pass[p][8 + k], c.pass[p][12 + k]);
}

// Shades one block; returns the number of shadePixels calls it made.
template <class Shader>
inline int shadeBlock(Shader& shader, BlockColours& c, float x0, float y0, bool adaptive) {
    int passes = 0;
    while (passes < 4) {
        shadePass(shader, c.pass[passes], x0, y0, passes);
        ++passes;
        if (adaptive && passes < 4 && passIsFlat(c.pass[passes - 1], kSpreadThresholds[passes - 1]))
            break;
    }
    for (int p = passes; p < 4; ++p) fillPass(c, p, passes);
    return passes;
}

// Both tile entries: the tile's 4×4 blocks row by row from the bottom, left to right.
template <class Shader>
inline void walkTile(Shader& shader, bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY,
                     int32_t rowPitch, uint32_t* pixels) {
    if (tileSize <= 0 || tileSize % 4 != 0) return;
    const int64_t pitch = rowPitch;
    const float tileLeft = static_cast<float>(tileX * tileSize) + 0.5f;
    const float tileBottom = static_cast<float>(tileY * tileSize) + 0.5f;
    for (int32_t by = 0; by < tileSize; by += 4) {
        uint8_t* rowBase = reinterpret_cast<uint8_t*>(pixels) + (static_cast<int64_t>(tileY) * tileSize + by) * pitch;
        for (int32_t bx = 0; bx < tileSize; bx += 4) {
            BlockColours colours;
            shadeBlock(shader, colours, tileLeft + static_cast<float>(bx), tileBottom + static_cast<float>(by), adaptive);
            uint32_t packed[16];
            packBlock(colours, packed);
            storeBlock(reinterpret_cast<uint32_t*>(rowBase + 4 * (static_cast<int64_t>(tileX) * tileSize + bx)), pitch,
                       packed);
        }
    }
}

}  // namespace ZP_KERNEL_NAMESPACE
