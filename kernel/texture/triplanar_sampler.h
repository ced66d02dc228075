#pragma once

// Colours surface points from a texture without a surface parameterisation: the texture is
// projected onto the three axis planes and the three samples are blended by the squared
// components of the normal. Planes of small weight are skipped, not compensated.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/texture/texel_fetch.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

// A plane takes part only where its weight is above this.
constexpr float kPlaneWeightThreshold = 0.01f;

// The squared normal components over their sum, the reciprocal formed once. Products and sums
// are rounded on their own in every build, so every build skips the same planes.
template <class B>
inline Vec3<B> triplanarWeights(const Vec3<B>& n) {
    using F = typename B::F;
    const F xx = n.x * n.x, yy = n.y * n.y, zz = n.z * n.z;
    const F r = F(1.0f) / ((xx + yy) + zz);
    return {xx * r, yy * r, zz * r};
}

// The lanes of the mask that use a plane of weight w.
template <class B>
inline typename B::M planeLanes(typename B::F w, typename B::M mask) {
    return mask & (w > typename B::F(kPlaneWeightThreshold));
}

// col + w × c in the given lanes.
template <class B>
ZP_FORCE_INLINE Vec3<B> addWeighted(const Vec3<B>& col, typename B::F w, const Vec3<B>& c, typename B::M lanes) {
    return {B::select(lanes, B::madd(w, c.x, col.x), col.x), B::select(lanes, B::madd(w, c.y, col.y), col.y),
            B::select(lanes, B::madd(w, c.z, col.z), col.z)};
}

// scale is world units per repeat; dA and dB span the pixel's footprint at p in world units.
// Lanes outside the mask come out as +0 and read nothing.
template <class B>
inline Vec3<B> sampleTriplanar(const TextureSlot& slot, const FrameConstants& fc, const Vec3<B>& p,
                               const Vec3<B>& n, float scale, const Vec3<B>& dA, const Vec3<B>& dB,
                               typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    const bool fast = fc.texturesPow2 != 0;
    const Vec3<B> w = triplanarWeights<B>(n);
    const F s(1.0f / scale);
    const Vec3<B> q{p.x * s, p.y * s, p.z * s};
    const Vec3<B> a{dA.x * s, dA.y * s, dA.z * s};
    const Vec3<B> b{dB.x * s, dB.y * s, dB.z * s};

    Vec3<B> col{F(0.0f), F(0.0f), F(0.0f)};
    const M onX = planeLanes<B>(w.x, mask);
    if (B::any(onX))
        col = addWeighted<B>(col, w.x, sampleTexture2D<B>(slot, fast, q.z, -q.y, a.z, -a.y, b.z, -b.y, onX), onX);
    const M onY = planeLanes<B>(w.y, mask);
    if (B::any(onY))
        col = addWeighted<B>(col, w.y, sampleTexture2D<B>(slot, fast, q.x, q.z, a.x, a.z, b.x, b.z, onY), onY);
    const M onZ = planeLanes<B>(w.z, mask);
    if (B::any(onZ))
        col = addWeighted<B>(col, w.z, sampleTexture2D<B>(slot, fast, q.x, -q.y, a.x, -a.y, b.x, -b.y, onZ), onZ);
    return col;
}

}  // namespace ZP_KERNEL_NAMESPACE
