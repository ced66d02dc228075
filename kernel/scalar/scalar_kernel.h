#pragma once

// The reference build: the shared kernel on the plain four-lane backend, in its own namespace.
// Its sources (and tests that instantiate its templates) are compiled with
// ZP_KERNEL_NAMESPACE=zp_kernel_scalar.

#include "kernel/scalar/scalar_backend.h"
#include "kernel/frame/scene_uniforms.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

using Backend = ScalarBackend;
constexpr int BatchWidth = ScalarBackend::kWidth;

// The build's globals, written between frames by setUniforms and bindTexture.
extern SceneUniforms<BatchWidth> sceneUniforms;
extern TextureSlot textureSlots[4];

}  // namespace ZP_KERNEL_NAMESPACE
