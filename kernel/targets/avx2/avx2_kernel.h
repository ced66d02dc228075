#pragma once

// The AVX2 build: the shared kernel on the two-half 16-lane backend, in its own namespace. Its
// sources are compiled with ZP_KERNEL_NAMESPACE=zp_kernel_avx2 and the AVX2 feature flags.

#include "kernel/frame/scene_uniforms.h"
#include "kernel/targets/avx2/avx2_backend.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

using Backend = Avx2Backend;
constexpr int BatchWidth = Avx2Backend::kWidth;

// The build's globals, written between frames by setUniforms and bindTexture.
extern SceneUniforms<BatchWidth> sceneUniforms;
extern TextureSlot textureSlots[4];

}  // namespace ZP_KERNEL_NAMESPACE
