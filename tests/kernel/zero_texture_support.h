#pragma once

// Texture slots bound as the engine binds a slot without a decoded texture: sixteen zero texels,
// a 1×1 chain. The material colour then reads 0 from both textures.

#include <cstdint>

#include "kernel/kernel_entries.h"
#include "kernel/scalar/scalar_kernel.h"

namespace zp_kernel_test {

inline const uint32_t* zeroTexelChain() {
    alignas(64) static const uint32_t texels[16] = {};
    return texels;
}

// Binds all four of the reference build's slots to the zero texels and copies them into slots.
inline void bindZeroTextures(TextureSlot* slots = nullptr) {
    for (int s = 0; s < 4; ++s) {
        zp_kernel_scalar::bindTexture(s, 1, 1, 4, 4, zeroTexelChain());
        if (slots) slots[s] = zp_kernel_scalar::textureSlots[s];
    }
}

}  // namespace zp_kernel_test
