#pragma once

// The tile loop of every build's block walk: the tile's blocks row by row from the bottom, left
// to right, each shaded and packed, then stored before the next block starts.

#include <cstdint>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

// Blocks are kBlock pixels wide and kBlockRows high. shadeBlock(packed, x, y) shades the block
// whose first pixel centre is (x, y) and packs its pixels in pass order; storeBlock(dst, rowPitch,
// packed) writes them into the frame at the block's first pixel. Tiles whose size is not a
// positive multiple of both block sides are left alone.
template <int kBlock, int kBlockRows = kBlock, class ShadeBlock, class StoreBlock>
inline void walkTileBlocks(int32_t tileSize, int32_t tileX, int32_t tileY, int32_t rowPitch, uint32_t* pixels,
                           ShadeBlock&& shadeBlock, StoreBlock&& storeBlock) {
    if (tileSize <= 0 || tileSize % kBlock != 0 || tileSize % kBlockRows != 0) return;
    const int64_t pitch = rowPitch;
    const int64_t x0 = static_cast<int64_t>(tileX) * tileSize, y0 = static_cast<int64_t>(tileY) * tileSize;
    const float left = static_cast<float>(x0) + 0.5f, bottom = static_cast<float>(y0) + 0.5f;
    for (int32_t by = 0; by < tileSize; by += kBlockRows) {
        uint8_t* rowBase = reinterpret_cast<uint8_t*>(pixels) + (y0 + by) * pitch;
        for (int32_t bx = 0; bx < tileSize; bx += kBlock) {
            uint32_t packed[kBlock * kBlockRows];
            shadeBlock(packed, left + static_cast<float>(bx), bottom + static_cast<float>(by));
            storeBlock(reinterpret_cast<uint32_t*>(rowBase + 4 * (x0 + bx)), pitch, packed);
        }
    }
}

}  // namespace ZP_KERNEL_NAMESPACE
