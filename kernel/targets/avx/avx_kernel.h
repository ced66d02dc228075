#pragma once

// The AVX build: the shared kernel on the two-half 16-lane backend without fused multiply-adds,
// in its own namespace. Its sources are compiled with ZP_KERNEL_NAMESPACE=zp_kernel_avx and the
// AVX feature flags.

#include "kernel/frame/scene_uniforms.h"
#include "kernel/targets/avx/avx_backend.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

using Backend = AvxBackend;
constexpr int BatchWidth = AvxBackend::kWidth;

// The build's globals, written between frames by setUniforms and bindTexture.
extern SceneUniforms<BatchWidth> sceneUniforms;
extern TextureSlot textureSlots[4];

}  // namespace ZP_KERNEL_NAMESPACE
