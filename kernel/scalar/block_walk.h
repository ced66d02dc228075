#pragma once

// The reference build's tile walk: 4×4 blocks, one sample of each 2×2 quad per batch, in up to
// four passes. The shader is a parameter so that the walk can be driven by any batch shader.

#include <cstdint>

#include "kernel/scalar/scalar_kernel.h"
#include "kernel/frame/sparse_shading.h"
#include "kernel/frame/tile_walk.h"

namespace ZP_KERNEL_NAMESPACE {

// Corner of lane k's quad within the block.
constexpr int kQuadDx[4] = {0, 2, 0, 2};
constexpr int kQuadDy[4] = {0, 2, 2, 0};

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
    setPassPositions(fx, fy, 0, 4, kQuadDx, kQuadDy, x0, y0, pass);
    shader(out, fx, fy);
}

inline void packBlock(const BlockColours& c, uint32_t* packed) {
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 4; ++k) packed[4 * p + k] = packLane<ScalarBackend>(c.pass[p], 4, k);
}

// Shades one block; returns the number of shadePixels calls it made.
template <class Shader>
inline int shadeBlock(Shader& shader, BlockColours& c, float x0, float y0, bool adaptive) {
    return shadeBlockPasses(
        c.pass, adaptive, [&](float* out, int pass) { shadePass(shader, out, x0, y0, pass); }, passIsFlat);
}

// Both tile entries: the tile's 4×4 blocks row by row from the bottom, left to right.
template <class Shader>
inline void walkTile(Shader& shader, bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY,
                     int32_t rowPitch, uint32_t* pixels) {
    walkTileBlocks<4>(
        tileSize, tileX, tileY, rowPitch, pixels,
        [&](uint32_t* packed, float x0, float y0) {
            BlockColours colours;
            shadeBlock(shader, colours, x0, y0, adaptive);
            packBlock(colours, packed);
        },
        storeBlock);
}

}  // namespace ZP_KERNEL_NAMESPACE
