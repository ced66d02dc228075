#pragma once

// A kernel build's global state and the three functions of its record that fill it: the render
// resolution with its lane copies, and the four texture slots. Included by exactly one source
// of each build, after the build's kernel header (Backend, BatchWidth).

#include <cstring>

namespace ZP_KERNEL_NAMESPACE {

template <int N>
constexpr SceneUniforms<N> initialUniforms() {
    SceneUniforms<N> u{1.0f, 1.0f, {}, {}};
    for (int i = 0; i < N; ++i) u.resolutionXLanes[i] = u.resolutionYLanes[i] = 1.0f;
    return u;
}

SceneUniforms<BatchWidth> sceneUniforms = initialUniforms<BatchWidth>();
TextureSlot textureSlots[4] = {};

void setUniforms(float x, float y) {
    sceneUniforms.resolutionX = x;
    sceneUniforms.resolutionY = y;
    for (int i = 0; i < BatchWidth; ++i) {
        sceneUniforms.resolutionXLanes[i] = x;
        sceneUniforms.resolutionYLanes[i] = y;
    }
}

// Level 0 as given; every later level halves the one before (never below 1), has 4 bytes per
// texel of pitch and follows it without a gap.
void bindTexture(int32_t slot, int32_t width, int32_t height, int32_t bytesPerTexel, int32_t rowPitch,
                 const void* data) {
    TextureSlot& s = textureSlots[slot];
    s.width = width;
    s.height = height;
    int32_t w = width, h = height, pitch = rowPitch;
    uint32_t offset = 0;  // 32-bit arithmetic, as the level table stores it
    for (int level = 0; level < kTextureLevelCount; ++level) {
        s.levelWidth[level] = w;
        s.levelHeight[level] = h;
        s.levelPitch[level] = pitch;
        s.levelBytesPerTexel[level] = bytesPerTexel;
        s.levelOffset[level] = static_cast<int32_t>(offset);
        s.levelData[level] = static_cast<const uint8_t*>(data) + static_cast<int32_t>(offset);
        offset += static_cast<uint32_t>(pitch) * static_cast<uint32_t>(h);
        if (w >= 2) w /= 2;
        if (h >= 2) h /= 2;
        pitch = 4 * w;
    }
}

void clearTexture(int32_t slot) {
    std::memset(&textureSlots[slot], 0, sizeof(TextureSlot));
}

}  // namespace ZP_KERNEL_NAMESPACE
