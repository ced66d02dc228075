#pragma once

// The surface albedo from the rock and sand textures, linear RGB, not clamped.

#include "kernel/batch_math.h"
#include "kernel/frame_constants.h"
#include "kernel/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

// p is the surface point, n its unit geometric normal; fa and fb are the pixel's footprint
// vectors on the surface and only choose the level of detail. Reads texture slots 0 and 1 and
// fc.texturesPow2. Provisional: a neutral grey until the textured material is in place.
template <class B>
inline Vec3<B> materialAlbedo(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& p,
                              const Vec3<B>& n, const Vec3<B>& fa, const Vec3<B>& fb, typename B::M mask) {
    (void)textureSlots, (void)fc, (void)p, (void)n, (void)fa, (void)fb, (void)mask;
    using F = typename B::F;
    return {F(0.5f), F(0.5f), F(0.5f)};
}

}  // namespace ZP_KERNEL_NAMESPACE
