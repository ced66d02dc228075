#pragma once

// The colour of a terrain hit seen by a camera ray: albedo, rock relief, ambient occlusion and a
// soft shadow toward the light, combined in the lighting model.

#include "kernel/terrain/material_albedo.h"
#include "kernel/terrain/rock_bump_normal.h"
#include "kernel/terrain/terrain_lighting.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

// From this level of detail on, the rock relief and the occlusion are applied.
constexpr unsigned kTerrainFullDetail = 2;

// p is the hit at distance t along rd; n and gradLen come from surfaceNormal; fa and fb are the
// pixel's footprint vectors on the surface. Linear RGB, not clamped.
template <class B>
inline Vec3<B> shadeTerrain(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& p,
                            const Vec3<B>& rd, typename B::F t, const Vec3<B>& n, typename B::F gradLen,
                            const Vec3<B>& fa, const Vec3<B>& fb, unsigned detail, typename B::M mask) {
    using F = typename B::F;
    const Vec3<B> alb = materialAlbedo<B>(textureSlots, fc, p, n, fa, fb, mask);
    const bool full = detail >= kTerrainFullDetail;
    const Vec3<B> nb = full ? rockBumpNormal<B>(textureSlots, fc, p, n, t * F(fc.pixelCone), mask) : n;
    const LightVector<B> lv = lightVector<B>(fc, p);
    const F AO = full ? ambientOcclusion<B>(p, n, gradLen, mask, surfaceDistance<B>) : F(1.0f);
    const F shadow = softShadow<B>(fc, p, n, lv.L, mask, sceneDistance<B>);
    return lightTerrain<B>(fc, alb, nb, rd, lv, AO, shadow);
}

}  // namespace ZP_KERNEL_NAMESPACE
