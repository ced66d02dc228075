#pragma once

// Terrain met by the water's secondary rays: seen in the sea's mirror image (coarse normal, no
// shadow) or through the water on the sea bed (full normal, soft shadow). Both light with the
// geometric normal and no occlusion; the footprint and the normal's spacing follow the length
// of the whole path from the camera.

#include "kernel/terrain/shade_terrain.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B, bool kRefracted>
inline Vec3<B> shadeSecondaryHit(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& ro,
                                 const Vec3<B>& rd, typename B::F t, typename B::F pathLength, typename B::M mask) {
    using F = typename B::F;
    const Vec3<B> p{B::madd(rd.x, t, ro.x), B::madd(rd.y, t, ro.y), B::madd(rd.z, t, ro.z)};
    const F e = normalSpacing<B>(pathLength);
    Vec3<B> n;
    if constexpr (kRefracted) n = tetrahedralNormal<B>(p, e, mask, surfaceDistance<B>).n;
    else n = tetrahedralNormal<B>(p, e, mask, surfaceDistanceCoarse<B>).n;
    const F f = pathLength * F(fc.pixelCone);
    const Vec3<B> footprint{f, f, f};
    const Vec3<B> alb = materialAlbedo<B>(textureSlots, fc, p, n, footprint, footprint, mask);
    const LightVector<B> lv = lightVector<B>(fc, p);
    const F shadow = kRefracted ? softShadow<B>(fc, p, n, lv.L, mask, sceneDistance<B>) : F(1.0f);
    return lightTerrain<B>(fc, alb, n, rd, lv, F(1.0f), shadow);
}

template <class B>
inline Vec3<B> shadeReflectedHit(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& ro,
                                 const Vec3<B>& rd, typename B::F t, typename B::F pathLength, typename B::M mask) {
    return shadeSecondaryHit<B, false>(textureSlots, fc, ro, rd, t, pathLength, mask);
}

template <class B>
inline Vec3<B> shadeRefractedHit(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& ro,
                                 const Vec3<B>& rd, typename B::F t, typename B::F pathLength, typename B::M mask) {
    return shadeSecondaryHit<B, true>(textureSlots, fc, ro, rd, t, pathLength, mask);
}

}  // namespace ZP_KERNEL_NAMESPACE
