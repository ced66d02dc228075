#pragma once

// The tile walk of the 16-lane builds (AVX and AVX2): 8×8 blocks, each in up to four passes of
// 16 samples (one pixel of every 2×2 quad per pass). The adaptive walk tests the 16 samples of a
// pass after passes 1-3. The shader is a parameter so that any batch shader can drive the walk.

#include <cstdint>

#include "kernel/targets/common/block_statistics.h"
#include "kernel/targets/common/block_store_8x8.h"
#include "kernel/frame/tile_walk.h"

namespace ZP_KERNEL_NAMESPACE {

// The four passes of one block, each red, green, blue and alpha of lanes 0-15.
struct BlockColours8x8 {
    float pass[4][64];
};

template <class Shader>
inline void shadeBlockPass(Shader& shader, float* out, float x0, float y0, int pass) {
    Backend::F fx, fy;
    setPassPositions(fx, fy, 0, 16, kBlockLaneX, kBlockLaneY, x0, y0, pass);
    shader(out, fx, fy);
}

// Shades one block; returns the number of shader calls it made.
template <class Shader>
inline int shadeBlock8x8(Shader& shader, BlockColours8x8& c, float x0, float y0, bool adaptive) {
    return shadeBlockPasses(
        c.pass, adaptive, [&](float* out, int pass) { shadeBlockPass(shader, out, x0, y0, pass); },
        [](const float* p, float threshold) { return blockPassIsFlat<Backend>(p, p + 16, p + 32, threshold); });
}

// Both tile entries: the tile's 8×8 blocks row by row from the bottom, left to right.
template <class Shader>
inline void walkTile(Shader& shader, bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY,
                     int32_t rowPitch, uint32_t* pixels) {
    walkTileBlocks<8>(
        tileSize, tileX, tileY, rowPitch, pixels,
        [&](uint32_t* packed, float x0, float y0) {
            BlockColours8x8 colours;
            shadeBlock8x8(shader, colours, x0, y0, adaptive);
            for (int p = 0; p < 4; ++p)
                for (int l = 0; l < 16; ++l) packed[16 * p + l] = packLane<Backend>(colours.pass[p], 16, l);
        },
        zp_block_store::storeBlock8x8);
}

}  // namespace ZP_KERNEL_NAMESPACE
