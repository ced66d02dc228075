#pragma once

// A kernel build's scene entries: the two tile entries over the build's own block walk
// (walkTile in the build's namespace) and the flight camera. Included by exactly one source of
// each build, after the build's kernel header and block walk.

#include "kernel/frame/flight_camera.h"
#include "kernel/frame/scene_shader.h"

namespace ZP_KERNEL_NAMESPACE {

namespace {

// Per-thread records. Thread-local access is a call on this platform, so each tile call fetches
// their addresses once and hands them down.
thread_local TileArgs threadTileArgs;
thread_local FrameConstants threadFrameConstants;

void renderTileWith(bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY, int32_t rowPitch,
                    uint32_t* pixels, float time, const CameraPose* cameraOverride) {
    TileArgs& args = threadTileArgs;
    args.time = time;
    args.cameraOverride = cameraOverride;
    ScenePixelShader shader{{&args, &threadFrameConstants, &sceneUniforms, textureSlots}};
    walkTile(shader, adaptive, tileSize, tileX, tileY, rowPitch, pixels);
}

}  // namespace

void renderTile(int32_t tileSize, int32_t, int32_t tileX, int32_t tileY, int32_t, int32_t, int32_t rowPitch,
                uint32_t* pixels, float time, int32_t, const CameraPose* cameraOverride) {
    renderTileWith(false, tileSize, tileX, tileY, rowPitch, pixels, time, cameraOverride);
}

void renderTileAdaptive(int32_t tileSize, int32_t, int32_t tileX, int32_t tileY, int32_t, int32_t,
                        int32_t rowPitch, uint32_t* pixels, float time, int32_t, const CameraPose* cameraOverride) {
    renderTileWith(true, tileSize, tileX, tileY, rowPitch, pixels, time, cameraOverride);
}

void sceneCamera(float time, CameraPose* out) {
    *out = flightCameraPose<Backend>(time);
}

}  // namespace ZP_KERNEL_NAMESPACE
