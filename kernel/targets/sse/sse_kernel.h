#pragma once

// The SSE2 and SSE4.1 builds: the shared kernel on the two-half 8-lane backend, each in its own
// namespace (zp_kernel_sse2 or zp_kernel_sse4), compiled with that build's feature flags.

#include "kernel/frame/scene_uniforms.h"
#include "kernel/targets/sse/sse_backend.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

using Backend = SseBackend;
constexpr int BatchWidth = SseBackend::kWidth;

// The build's globals, written between frames by setUniforms and bindTexture.
extern SceneUniforms<BatchWidth> sceneUniforms;
extern TextureSlot textureSlots[4];

}  // namespace ZP_KERNEL_NAMESPACE
