#pragma once

// The geometric normal tilted by the relief of the rock texture: the texture's luminance, read
// triplanar at half the world scale, is a height map whose gradient, taken by forward
// differences along the world axes, leans the normal within its tangent plane.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/texture/texel_fetch.h"
#include "kernel/texture/texture_slot.h"
#include "kernel/texture/triplanar_sampler.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kBumpTextureScale = 0.5f;  // texture units per world unit: one repeat per 2 units
constexpr float kBumpMinStep = 0.004f;     // smallest difference step, world units
constexpr float kBumpStrength = 0.09f;

template <class B>
inline typename B::F luminance(const Vec3<B>& c) {
    using F = typename B::F;
    return B::madd(F(0.114f), c.z, B::madd(F(0.587f), c.y, F(0.299f) * c.x));
}

// f is the pixel footprint at the hit (distance × pixelCone): it sets the level of detail and the
// tap spacing. Reads texture slot 0 and fc.texturesPow2. Lanes outside the mask read nothing and
// return n at unit length.
template <class B>
inline Vec3<B> rockBumpNormal(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& p,
                              const Vec3<B>& n, typename B::F f, typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    const TextureSlot& slot = textureSlots[0];
    const bool fast = fc.texturesPow2 != 0;
    const F half(kBumpTextureScale);

    // One isotropic level selection serves every lookup of the lane.
    const F g = half * f;
    const MipLevels<B> levels = selectMipLevels<B>(slot, footprintSquared<B>(slot, g, g));
    const F e = B::select(f > F(kBumpMinStep), f, F(kBumpMinStep));

    // Texture-space coordinates of the hit and of the three stepped points (sum first, then halved).
    const Vec3<B> q0{p.x * half, p.y * half, p.z * half};
    const Vec3<B> qs{(p.x + e) * half, (p.y + e) * half, (p.z + e) * half};

    // Colours of P0 and of the points stepped along x, y and z; a plane's own axis leaves its
    // projection unchanged, so that point takes P0's colour.
    const Vec3<B> zero{F(0.0f), F(0.0f), F(0.0f)};
    Vec3<B> c0 = zero, cx = zero, cy = zero, cz = zero;
    const Vec3<B> w = triplanarWeights<B>(n);
    auto lookup = [&](F u, F v, M lanes) { return sampleMipLevels<B>(slot, fast, levels, u, v, lanes); };

    const M onX = planeLanes<B>(w.x, mask);
    if (B::any(onX)) {  // (u, v) = (z, −y)
        const Vec3<B> a = lookup(q0.z, -q0.y, onX);
        c0 = addWeighted<B>(c0, w.x, a, onX);
        cx = addWeighted<B>(cx, w.x, a, onX);
        cy = addWeighted<B>(cy, w.x, lookup(q0.z, -qs.y, onX), onX);
        cz = addWeighted<B>(cz, w.x, lookup(qs.z, -q0.y, onX), onX);
    }
    const M onY = planeLanes<B>(w.y, mask);
    if (B::any(onY)) {  // (u, v) = (x, z)
        const Vec3<B> a = lookup(q0.x, q0.z, onY);
        c0 = addWeighted<B>(c0, w.y, a, onY);
        cx = addWeighted<B>(cx, w.y, lookup(qs.x, q0.z, onY), onY);
        cy = addWeighted<B>(cy, w.y, a, onY);
        cz = addWeighted<B>(cz, w.y, lookup(q0.x, qs.z, onY), onY);
    }
    const M onZ = planeLanes<B>(w.z, mask);
    if (B::any(onZ)) {  // (u, v) = (x, −y)
        const Vec3<B> a = lookup(q0.x, -q0.y, onZ);
        c0 = addWeighted<B>(c0, w.z, a, onZ);
        cx = addWeighted<B>(cx, w.z, lookup(qs.x, -q0.y, onZ), onZ);
        cy = addWeighted<B>(cy, w.z, lookup(q0.x, -qs.y, onZ), onZ);
        cz = addWeighted<B>(cz, w.z, a, onZ);
    }

    // Luminance gradient per world unit: the step in texture units is half of e.
    const F L0 = luminance<B>(c0);
    const F k = F(2.0f) / e;
    const Vec3<B> grad{(luminance<B>(cx) - L0) * k, (luminance<B>(cy) - L0) * k, (luminance<B>(cz) - L0) * k};

    // Remove the gradient's normal part and lean the normal against the rest.
    const F d = B::madd(n.z, grad.z, B::madd(n.y, grad.y, n.x * grad.x));
    const F s(kBumpStrength);
    const Vec3<B> m{n.x - s * (grad.x - n.x * d), n.y - s * (grad.y - n.y * d), n.z - s * (grad.z - n.z * d)};
    const F inv = F(1.0f) / B::sqrt(B::madd(m.z, m.z, B::madd(m.y, m.y, m.x * m.x)));
    return {m.x * inv, m.y * inv, m.z * inv};
}

}  // namespace ZP_KERNEL_NAMESPACE
