#pragma once

// The geometric normal tilted by the relief of the rock texture.

#include "kernel/batch_math.h"
#include "kernel/frame_constants.h"
#include "kernel/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

// f is the pixel footprint at the hit (distance × pixelCone): it sets the level of detail and the
// tap spacing. Reads texture slot 0 and fc.texturesPow2. Provisional: the normal unchanged until
// the rock relief is in place.
template <class B>
inline Vec3<B> rockBumpNormal(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& p,
                              const Vec3<B>& n, typename B::F f, typename B::M mask) {
    (void)textureSlots, (void)fc, (void)p, (void)f, (void)mask;
    return n;
}

}  // namespace ZP_KERNEL_NAMESPACE
