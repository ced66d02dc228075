// The reference build's globals: render resolution and texture slots.

#include <gtest/gtest.h>

#include <vector>

#include "kernel/kernel_entries.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_scalar;

// The first two checks read the globals before any call to setUniforms, so they hold only if no
// earlier test in this process has set the resolution; the loop then checks that setUniforms
// writes the same value into each of the BatchWidth lanes.
TEST(KernelGlobals, ResolutionStartsAtOneAndFillsEveryLane) {
    EXPECT_EQ(sceneUniforms.resolutionX, 1.0f);
    EXPECT_EQ(sceneUniforms.resolutionYLanes[3], 1.0f);
    setUniforms(1280.0f, 720.0f);
    EXPECT_EQ(sceneUniforms.resolutionX, 1280.0f);
    EXPECT_EQ(sceneUniforms.resolutionY, 720.0f);
    for (int i = 0; i < BatchWidth; ++i) {
        EXPECT_EQ(sceneUniforms.resolutionXLanes[i], 1280.0f);
        EXPECT_EQ(sceneUniforms.resolutionYLanes[i], 720.0f);
    }
}

TEST(KernelGlobals, BindTextureDerivesTheLevelChain) {
    // The buffer is static so that its address stays fixed, because each level pointer is compared
    // against this base plus the level's offset.
    alignas(16) static uint8_t texels[4096];
    struct Case {
        int slot, width, height, pitch;
        std::vector<int> widths, heights, pitches, offsets;  // levels 0..n, then 1×1 levels
    };
    // Each level's offset is the previous offset plus pitch × height. For case 0: 32 × 2 = 64,
    // then 64 + 16 × 1 = 80, then 80 + 8 = 88, then 88 + 4 = 92. Case 1 shows that a padded pitch
    // of 48 affects only level 0, since level 1 is again packed at 4 × 4 = 16 bytes.
    const Case cases[] = {
        {0, 8, 2, 32, {8, 4, 2, 1, 1}, {2, 1, 1, 1, 1}, {32, 16, 8, 4, 4}, {0, 64, 80, 88, 92}},
        {1, 8, 2, 48, {8, 4, 2, 1}, {2, 1, 1, 1}, {48, 16, 8, 4}, {0, 96, 112, 120}},  // padded pitch: level 0 only
        {2, 1, 1, 4, {1, 1, 1}, {1, 1, 1}, {4, 4, 4}, {0, 4, 8}},
        {3, 64, 16, 256, {64, 32, 16, 8, 4, 2, 1, 1}, {16, 8, 4, 2, 1, 1, 1, 1}, {256, 128, 64, 32, 16, 8, 4, 4},
         {0, 4096, 5120, 5376, 5440, 5456, 5464, 5468}},
    };
    for (const Case& c : cases) {
        // Each case binds 4 bytes per texel, so every packed level pitch is its width × 4.
        bindTexture(c.slot, c.width, c.height, 4, c.pitch, texels);
        const TextureSlot& s = textureSlots[c.slot];
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        for (size_t l = 0; l < c.widths.size(); ++l) {
            EXPECT_EQ(s.levelWidth[l], c.widths[l]) << c.slot << " level " << l;
            EXPECT_EQ(s.levelHeight[l], c.heights[l]) << c.slot << " level " << l;
            EXPECT_EQ(s.levelPitch[l], c.pitches[l]) << c.slot << " level " << l;
            EXPECT_EQ(s.levelOffset[l], c.offsets[l]) << c.slot << " level " << l;
            EXPECT_EQ(s.levelBytesPerTexel[l], 4);
            EXPECT_EQ(s.levelData[l], texels + c.offsets[l]);
        }
        // Past the 1×1 level every level is 1×1, 4 bytes after the one before.
        EXPECT_EQ(s.levelWidth[15], 1);
        // Index 15 lies past every listed chain, so this confirms that 1×1 levels keep repeating
        // up to the last slot.
        EXPECT_EQ(s.levelOffset[15] - s.levelOffset[14], 4);
    }
    // The 2048² rock texture's chain.
    bindTexture(0, 2048, 2048, 4, 8192, texels);
    // Level 0 takes 8192 × 2048 = 16777216 bytes, and level 1 adds 4096 × 1024 = 4194304 to give
    // 20971520.
    EXPECT_EQ(textureSlots[0].levelOffset[1], 16777216);
    EXPECT_EQ(textureSlots[0].levelOffset[2], 20971520);
    // 2048 halves eleven times to reach 1, so level 11 is the first 1×1 level.
    EXPECT_EQ(textureSlots[0].levelWidth[11], 1);
}

// Binding first and then clearing shows that clearTexture resets dimensions, pitches, offsets and
// data pointers on every one of the kTextureLevelCount levels.
TEST(KernelGlobals, ClearTextureZeroesTheSlot) {
    static uint8_t texel[4] = {};
    bindTexture(2, 1, 1, 4, 4, texel);
    clearTexture(2);
    const TextureSlot& s = textureSlots[2];
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    for (int l = 0; l < kTextureLevelCount; ++l) {
        EXPECT_EQ(s.levelWidth[l], 0);
        EXPECT_EQ(s.levelPitch[l], 0);
        EXPECT_EQ(s.levelOffset[l], 0);
        EXPECT_EQ(s.levelData[l], nullptr);
    }
}

}  // namespace
