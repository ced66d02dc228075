#pragma once

#include <cstdint>

constexpr int kTextureLevelCount = 16;

// One texture binding of a kernel build: level 0 as bound and the 15 levels derived from it, each
// half the size of the one before (never below 1), laid out one after another.
struct TextureSlot {
    int32_t width;
    int32_t height;
    int32_t levelWidth[kTextureLevelCount];
    int32_t levelHeight[kTextureLevelCount];
    int32_t levelPitch[kTextureLevelCount];          // bytes from one row to the next
    int32_t levelBytesPerTexel[kTextureLevelCount];
    int32_t levelOffset[kTextureLevelCount];         // bytes from the texture's start
    const uint8_t* levelData[kTextureLevelCount];    // the texture's start plus levelOffset
};
