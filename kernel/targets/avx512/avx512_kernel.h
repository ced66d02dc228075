#pragma once

// An AVX-512 build: the shared kernel on the two-half 32-lane backend, in the build's own
// namespace (zp_kernel_avx512skx, zp_kernel_avx512icl or zp_kernel_avx512spr), compiled with
// that build's feature flags.

#include "kernel/frame/scene_uniforms.h"
#include "kernel/targets/avx512/avx512_backend.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

using Backend = Avx512Backend;
constexpr int BatchWidth = Avx512Backend::kWidth;

// The build's globals, written between frames by setUniforms and bindTexture.
extern SceneUniforms<BatchWidth> sceneUniforms;
extern TextureSlot textureSlots[4];

}  // namespace ZP_KERNEL_NAMESPACE
