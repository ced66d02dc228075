#pragma once

// The pixel main: turns a batch of pixel centres into gamma-encoded colours. It brings the
// thread's frame constants up to date, builds the view rays, marches them against the scene's
// distance field, sorts each sample into water, terrain, haze or sky, shades it, and applies
// fog, vignette, the tone shoulder and the square-root encoding.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants_build.h"
#include "kernel/sky/open_sky.h"
#include "kernel/frame/scene_uniforms.h"
#include "kernel/sea/sea_march.h"
#include "kernel/terrain/shade_terrain.h"
#include "kernel/sea/shade_water.h"
#include "kernel/terrain/sphere_march.h"
#include "kernel/sky/sky_color.h"
#include "kernel/frame/tile_args.h"
#include "kernel/terrain/valley_distance.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr int kMarchIterations = 320;
constexpr float kFarLimit = 111.871315f;
constexpr float kHazeHeight = 7.388874f;
constexpr float kNoHit = 200.0f;

// The thread's records and the build's globals that one pixel-main call reads.
template <class B>
struct PixelContext {
    const TileArgs* tileArgs;
    FrameConstants* frameConstants;
    const SceneUniforms<B::kWidth>* uniforms;
    const TextureSlot* textureSlots;
};

// The unit direction through the image-plane point (a, b).
template <class B>
inline Vec3<B> cameraRayDirection(const FrameConstants& fc, typename B::F a, typename B::F b) {
    using F = typename B::F;
    const float* R = fc.cameraRight;
    const float* Fw = fc.cameraForward;
    const float* U = fc.cameraUp;
    const F dx = B::madd(F(U[0]), b, B::madd(F(R[0]), a, F(Fw[0] * fc.focal)));
    const F dy = B::madd(F(U[1]), b, B::madd(F(R[1]), a, F(Fw[1] * fc.focal)));
    const F dz = B::madd(F(U[2]), b, B::madd(F(R[2]), a, F(Fw[2] * fc.focal)));
    const F inv = F(1.0f) / B::sqrt(dz * dz + (dy * dy + dx * dx));
    return {dx * inv, dy * inv, dz * inv};
}

// Primary march: the distance of the hit along rd, or −1 for a miss. Field is called as
// field(p, threshold, mask) and returns a distance bound per sample.
template <class B, class Field>
inline typename B::F marchPrimary(const FrameConstants& fc, const Vec3<B>& ro, const Vec3<B>& rd, Field& field) {
    const RayMarch<B> m = marchRay<B>(fc, ro, rd, kMarchIterations, kFarLimit, B::allLanes(), field);
    return B::select(m.hit, m.s, typename B::F(-1.0f));
}

// Highlights above a luma of 0.78 are compressed toward 1, and a colour that would still clip
// is pulled toward the grey of its own luma. The pull applies below the knee too (with the luma
// and the colour unscaled there), so a saturated colour crosses the knee without a step.
template <class B>
inline Vec3<B> toneShoulder(const Vec3<B>& c) {
    using F = typename B::F;
    const F L = B::madd(c.z, F(0.114f), B::madd(c.x, F(0.299f), c.y * F(0.587f)));
    const auto bright = L > F(0.78f);
    const auto clips = B::max(c.x, B::max(c.y, c.z)) > F(1.0f);
    if (!B::any(bright | clips)) return c;
    const F e = B::exp((L + F(-0.78f)) / F(-0.22000003f));
    const F L2 = B::select(bright, B::madd(F(1.0f) - e, F(0.22000003f), F(0.78f)), L);
    const F scale = B::select(bright, L2 / L, F(1.0f));
    const Vec3<B> s{c.x * scale, c.y * scale, c.z * scale};
    const F m = B::max(s.x, B::max(s.y, s.z));
    const F w = saturate<B>((m + F(-1.0f)) / B::max(m, F(0.0001f)));
    const F keep = F(1.0f) - w;
    const F grey = L2 * w;
    const auto toned = bright | clips;
    return {B::select(toned, s.x * keep + grey, c.x), B::select(toned, s.y * keep + grey, c.y),
            B::select(toned, s.z * keep + grey, c.z)};
}

// The pixel footprint on the surface: where the footprint ray rdf meets the plane through the
// hit with normal n, relative to the hit.
template <class B>
inline Vec3<B> footprintVector(const Vec3<B>& n, const Vec3<B>& rd, const Vec3<B>& rdf, typename B::F t) {
    using F = typename B::F;
    const F a = dot<B>(n, rd) / dot<B>(n, rdf);
    return {B::madd(rdf.x, a, -rd.x) * t, B::madd(rdf.y, a, -rd.y) * t, B::madd(rdf.z, a, -rd.z) * t};
}

// Writes red, green, blue and alpha of every sample, each as B::kWidth floats.
template <class B>
inline void shadePixels(const PixelContext<B>& ctx, float* out, typename B::F fx, typename B::F fy) {
    using F = typename B::F;
    using M = typename B::M;
    const float W = ctx.uniforms->resolutionX, H = ctx.uniforms->resolutionY;
    refreshFrameConstants<B>(*ctx.frameConstants, ctx.tileArgs->time, W, H, ctx.tileArgs->cameraOverride,
                             ctx.textureSlots);
    const FrameConstants& fc = *ctx.frameConstants;
    const F Wl = F(W), Hl = F(H);  // the build's lane copies hold the same values

    // The view ray and two footprint rays, one pixel to the right and one above.
    const F k = F(2.0f) / Hl;
    const F u = ((fx + fx) - Wl) / Hl;
    const F v = ((fy + fy) - Hl) / Hl;
    const Vec3<B> rd = cameraRayDirection<B>(fc, u, v);
    const Vec3<B> ro{F(fc.cameraPosition[0]), F(fc.cameraPosition[1]), F(fc.cameraPosition[2])};

    auto field = [](const Vec3<B>& p, float threshold, M mask) { return sceneDistance<B>(p, threshold, mask); };
    const F t = marchPrimary<B>(fc, ro, rd, field);
    const M miss = t < F(0.0f);
    const M haze = miss & (B::madd(rd.y, F(kFarLimit), ro.y) < F(kHazeHeight));
    F tS = B::select(haze, F(kFarLimit), B::select(miss, F(kNoHit), t));

    // Sea, then the classes in order of precedence: water, terrain, haze, sky.
    const F tw = seaMarch<B>(fc, ro, rd, tS, kNoHit);
    const M water = (tw < F(kFarLimit)) & (tw < tS);
    tS = B::select(water, tw, tS);
    const M terrain = (!water) & (t > F(0.0f));
    const M hazeOnly = (!water) & haze;
    Vec3<B> colour{F(0.0f), F(0.0f), F(0.0f)};

    if (B::any(hazeOnly)) colour = selectColour<B>(hazeOnly, skyColor<B>(fc, rd, hazeOnly), colour);
    if (B::any(water)) colour = selectColour<B>(water, shadeWater<B>(ctx.textureSlots, fc, ro, rd, tw, water), colour);
    if (B::any(terrain)) {
        const Vec3<B> p{B::madd(rd.x, t, ro.x), B::madd(rd.y, t, ro.y), B::madd(rd.z, t, ro.z)};
        const SurfaceNormal<B> sn = surfaceNormal<B>(p, t, terrain);
        const Vec3<B> rdx = cameraRayDirection<B>(fc, u + k, v);
        const Vec3<B> rdy = cameraRayDirection<B>(fc, u, v + k);
        const Vec3<B> fa = footprintVector<B>(sn.n, rd, rdx, t);
        const Vec3<B> fb = footprintVector<B>(sn.n, rd, rdy, t);
        const Vec3<B> lit = shadeTerrain<B>(ctx.textureSlots, fc, p, rd, t, sn.n, sn.gradLen, fa, fb,
                                            kTerrainFullDetail, terrain);
        colour = selectColour<B>(terrain, lit, colour);
    }
    const M fogged = tS < F(kNoHit);
    if (B::any(fogged)) colour = selectColour<B>(fogged, applyFog<B>(fc, colour, rd, tS, fogged), colour);
    const M open = !fogged;
    if (B::any(open)) colour = selectColour<B>(open, openSkyColor<B>(fc, ro, rd, open), colour);

    // Vignette: 1 at the centre, 0 at the edges.
    const F qx = fx / Wl, qy = fy / Hl;
    const F vignette = (F(1.0f) - qy) * ((F(1.0f) - qx) * ((qx * F(16.0f)) * qy));
    const F dim = B::pow(vignette, F(0.12f), B::allLanes());
    colour = toneShoulder<B>({colour.x * dim, colour.y * dim, colour.z * dim});

    auto encode = [](const F& c) { return B::sqrt(saturate<B>(c)); };
    const F channels[4] = {encode(colour.x), encode(colour.y), encode(colour.z), F(1.0f)};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < B::kWidth; ++i) out[c * B::kWidth + i] = channels[c][i];
}

}  // namespace ZP_KERNEL_NAMESPACE
