#pragma once

// The AVX-512 builds' tile walk: 8×8 blocks, two passes per shader call (lanes 0-15 one pass,
// lanes 16-31 the next), so a block takes one or two calls. The adaptive walk tests only after
// the first call: pass 1 against the first threshold, then pass 2 against the second.

#include <cstdint>

#include "kernel/targets/common/block_pass_positions.h"
#include "kernel/targets/common/block_statistics.h"
#include "kernel/targets/common/block_store_8x8.h"
#include "kernel/frame/tile_walk.h"

namespace ZP_KERNEL_NAMESPACE {

// One call's colours: red, green, blue and alpha of lanes 0-31.
struct PassPairColours {
    float rgba[128];
};

// Shades passes `first` and `first + 1` of a block.
template <class Shader>
inline void shadePassPair(Shader& shader, PassPairColours& c, float x0, float y0, int first) {
    Backend::F fx, fy;
    setBlockPassPositions(fx, fy, x0, y0, first);
    shader(c.rgba, fx, fy);
}

// Packs both passes of one call into packed[16·first ..] and packed[16·(first + 1) ..].
inline void packPassPair(const PassPairColours& c, int first, uint32_t* packed) {
    for (int l = 0; l < 32; ++l) packed[16 * first + l] = packLane<Backend>(c.rgba, 32, l);
}

// Shades and packs one block; returns the number of shader calls it made.
template <class Shader>
inline int shadeBlockPassPairs(Shader& shader, uint32_t* packed, float x0, float y0, bool adaptive) {
    PassPairColours c;
    for (int i = 96; i < 128; ++i) c.rgba[i] = 1.0f;  // alpha, for both calls of the block
    shadePassPair(shader, c, x0, y0, 0);
    packPassPair(c, 0, packed);
    if (adaptive) {
        const float* r = c.rgba;
        const float* g = c.rgba + 32;
        const float* b = c.rgba + 64;
        if (blockPassIsFlat<Backend>(r, g, b, kSpreadThresholds[0])) {
            for (int i = 16; i < 64; ++i) packed[i] = packed[i % 16];
            return 1;
        }
        if (blockPassIsFlat<Backend>(r + 16, g + 16, b + 16, kSpreadThresholds[1])) {
            float average[64];
            for (int ch = 0; ch < 4; ++ch)
                for (int k = 0; k < 16; ++k)
                    average[16 * ch + k] = (c.rgba[32 * ch + k] + c.rgba[32 * ch + 16 + k]) * 0.5f;
            for (int k = 0; k < 16; ++k) packed[32 + k] = packed[48 + k] = packLane<Backend>(average, 16, k);
            return 1;
        }
    }
    shadePassPair(shader, c, x0, y0, 2);
    packPassPair(c, 2, packed);
    return 2;
}

// Both tile entries: the tile's 8×8 blocks row by row from the bottom, left to right.
template <class Shader>
inline void walkTile(Shader& shader, bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY,
                     int32_t rowPitch, uint32_t* pixels) {
    walkTileBlocks<8>(
        tileSize, tileX, tileY, rowPitch, pixels,
        [&](uint32_t* packed, float x0, float y0) { shadeBlockPassPairs(shader, packed, x0, y0, adaptive); },
        zp_block_store::storeBlock8x8);
}

}  // namespace ZP_KERNEL_NAMESPACE
