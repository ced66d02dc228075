#pragma once

// The colour of a sea hit. From the water point and its normal it follows the reflected ray
// through the coarse field (terrain or sky with clouds and a highlight of the light) and the
// refracted ray down to the sea bed, turns the sea bed into the colour of the water body, blends
// the two by a Fresnel term, and adds the sun's glint and foam along the shore. No fog: only the
// reflected colour is fogged, over its own path.

#include "kernel/sky/open_sky.h"
#include "kernel/sea/secondary_hits.h"
#include "kernel/terrain/sphere_march.h"
#include "kernel/sea/water_normal.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kRefractionIndexRatio = 0.7501876f;
constexpr float kRefractedClearance = 0.01f;  // least distance of the refracted ray's start from the bed

// The march of a reflected or refracted ray (see marchRay). A hit at s = 0 (the ray starts
// inside the surface or within 0.001 of it) counts as none.
template <class B, class Field>
inline RayMarch<B> marchSecondary(const FrameConstants& fc, const Vec3<B>& o, const Vec3<B>& u, int steps,
                                  float farLimit, typename B::M mask, Field field) {
    const RayMarch<B> m = marchRay<B>(fc, o, u, steps, farLimit, mask, field);
    return {m.s, m.hit & (m.s > typename B::F(0.0f))};
}

template <class B>
inline Vec3<B> selectColour(typename B::M m, const Vec3<B>& a, const Vec3<B>& b) {
    return {B::select(m, a.x, b.x), B::select(m, a.y, b.y), B::select(m, a.z, b.z)};
}

// The share of the reflected colour: 0.04 head-on, 1 at grazing view. The base is clamped at 0:
// rounding puts 1 − max(−c, 0) a few ulp below 0 when the view meets the water head-on, where
// powf would give NaN.
template <class B>
inline typename B::F fresnelWeight(typename B::F c, typename B::M mask) {
    using F = typename B::F;
    const F base = B::max(F(1.0f) - B::max(-c, F(0.0f)), F(0.0f));
    return B::madd(B::pow(base, F(4.5f), mask), F(0.96f), F(0.04f));
}

// The sun's glint, per channel, as a factor of the sun colour: where the refracted ray T points
// toward the sun, and on high crests (h12 the 12-wave height). 0 while the sun is down.
template <class B>
inline Vec3<B> waterGlint(const FrameConstants& fc, const Vec3<B>& T, typename B::F h12) {
    using F = typename B::F;
    const float* S = fc.sunDirection;
    const float sy = B::max(S[1], 0.0f);
    const F m = B::max(B::madd(T.z, F(S[2]), B::madd(T.x, F(S[0]), T.y * F(S[1]))), F(0.0f));
    const F m16 = fourthPower<B>(fourthPower<B>(m));
    const F g = (m16 * F(0.5f)) * F(1.0f + (-1.0f / B::madd(sy, 5.0f, 1.0f)));
    const F crest = ((h12 + F(0.3f)) * F(0.171f)) * F(sy);
    return {B::madd(g, F(0.5f), crest * F(0.01f)), B::madd(g, F(0.9f), crest * F(0.33f)),
            B::madd(g, F(0.8f), crest * F(0.55f))};
}

// Foam within 0.17 of the ground, in drifting patches where the noise exceeds 0.62; at most 0.24.
template <class B>
inline typename B::F foamAmount(const FrameConstants& fc, const Vec3<B>& p, typename B::M mask) {
    using F = typename B::F;
    const F df = sceneDistance<B>(p, 0.17f, mask);
    const F near = F(1.0f) - smoothstep<B>((df + F(-0.025f)) * F(6.896552f));
    const F drift(fc.keyTime * 0.7f);
    const F n = valueNoise2<B>(p.x * F(8.0f), (p.z - drift) * F(8.0f));
    const F patch = smoothstep<B>((n + F(-0.62f)) * F(4.3478255f));
    return (near * F(0.24f)) * patch;
}

// The colour seen along the reflected ray from o in the direction R, t being the camera's
// distance to the water: terrain lit by shadeReflectedHit and fogged over the whole path from the
// camera; where the coarse march finds nothing, the open sky with its clouds and a sharp
// highlight of the current light.
template <class B>
inline Vec3<B> reflectedColour(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& o,
                               const Vec3<B>& R, typename B::F t, typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    const RayMarch<B> reflected = marchSecondary<B>(fc, o, R, 96, 45.0f, mask, sceneDistanceCoarse<B>);
    Vec3<B> refl{F(0.0f), F(0.0f), F(0.0f)};
    const M reflHit = mask & reflected.hit, reflMiss = mask & !reflected.hit;
    if (B::any(reflHit)) {
        const F path = t + reflected.s;
        const Vec3<B> hitColour = shadeReflectedHit<B>(textureSlots, fc, o, R, reflected.s, path, reflHit);
        refl = selectColour<B>(reflHit, applyFog<B>(fc, hitColour, R, path, reflHit), refl);
    }
    if (B::any(reflMiss)) {
        const Vec3<B> sky = openSkyColor<B>(fc, o, R, reflMiss);
        const float* Ld = fc.lightDirection;
        const F toLight = B::max(B::madd(R.z, F(Ld[2]), B::madd(R.y, F(Ld[1]), R.x * F(Ld[0]))), F(0.0f));
        const F highlight = B::pow(toLight, F(1228.0f), reflMiss);
        const Vec3<B> m{B::madd(F(40.0f * fc.lightColor[0]), highlight, sky.x),
                        B::madd(F(40.0f * fc.lightColor[1]), highlight, sky.y),
                        B::madd(F(40.0f * fc.lightColor[2]), highlight, sky.z)};
        refl = selectColour<B>(reflMiss, m, refl);
    }
    return refl;
}

template <class B>
struct RefractedRay {
    Vec3<B> T;           // the refracted direction
    Vec3<B> q;           // its start, just below the surface
    typename B::F tt;    // distance along T to the sea bed, where hit is set
    typename B::M hit;
};

// The ray bent into the water at the point p with normal N (c = rd·N), marched down to the sea
// bed within 14 units.
template <class B>
inline RefractedRay<B> refractedRay(const FrameConstants& fc, const Vec3<B>& p, const Vec3<B>& N, const Vec3<B>& rd,
                                    typename B::F c, typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    const float eta = kRefractionIndexRatio;
    const F k = B::madd(B::madd(c, -c, F(1.0f)), F(-0.5627814f), F(1.0f));
    const M bends = !(k < F(0.0f));
    const F bend = B::madd(F(eta), c, B::sqrt(B::max(k, F(0.0f))));
    const Vec3<B> T{B::select(bends, B::madd(N.x, -bend, rd.x * F(eta)), F(0.0f)),
                    B::select(bends, B::madd(N.y, -bend, rd.y * F(eta)), F(0.0f)),
                    B::select(bends, B::madd(N.z, -bend, rd.z * F(eta)), F(0.0f))};
    Vec3<B> q{B::madd(N.x, F(-0.02f), p.x), B::madd(N.y, F(-0.02f), p.y), B::madd(N.z, F(-0.02f), p.z)};
    // A start inside the ground or nearer to it than 0.01 is lifted straight up by 0.01 − d0, so
    // that the ray starts clear of the sea bed: a start within 0.001 of it would end the march at
    // once, which counts as no hit. Below the threshold 0.01 the distance is exact.
    const F d0 = sceneDistance<B>(q, kRefractedClearance, mask);
    q.y = B::select(d0 < F(kRefractedClearance), q.y - (d0 + F(-kRefractedClearance)), q.y);
    const RayMarch<B> refracted = marchSecondary<B>(fc, q, T, 64, 14.0f, mask, sceneDistance<B>);
    return {T, q, refracted.s, mask & refracted.hit};
}

// The water's ambient light: a little of the light and the sky light.
template <class B>
inline Vec3<B> waterAmbient(const FrameConstants& fc) {
    using F = typename B::F;
    return {F(B::madd(fc.lightColor[0], 0.15f, fc.skyLightColor[0])),
            F(B::madd(fc.lightColor[1], 0.15f, fc.skyLightColor[1])),
            F(B::madd(fc.lightColor[2], 0.15f, fc.skyLightColor[2]))};
}

// The water body: the sea bed that the refracted ray reached, seen through absorption and
// scattering, or the plain water colour where it reached none. t is the camera's distance to the
// water.
template <class B>
inline Vec3<B> waterBody(const TextureSlot* textureSlots, const FrameConstants& fc, const RefractedRay<B>& ray,
                         typename B::F t, const Vec3<B>& ambient) {
    using F = typename B::F;
    static constexpr float kClearTint[3] = {0.022f, 0.075f, 0.075f};
    static constexpr float kDeepTint[3] = {0.05f, 0.085f, 0.08f};
    const F amb[3] = {ambient.x, ambient.y, ambient.z};
    Vec3<B> water{F(kClearTint[0]) * amb[0], F(kClearTint[1]) * amb[1], F(kClearTint[2]) * amb[2]};
    if (B::any(ray.hit)) {
        const F tt = ray.tt;
        const Vec3<B> cr = shadeRefractedHit<B>(textureSlots, fc, ray.q, ray.T, tt, t + tt, ray.hit);
        const F yh = B::madd(ray.T.y, tt, ray.q.y);
        const F L = (tt + B::max(F(kSeaLevel) - yh, F(0.0f))) * F(1.2f);
        const F Tr[3] = {B::exp(L * F(-0.55f)), B::exp(L * F(-0.19f)), B::exp(L * F(-0.11f))};
        const F s = (F(1.0f) - B::exp(L * F(-0.35f))) * F(0.5f);
        const F kd = clampTo<B>(B::madd(s, F(0.5f), F(0.15f)), 0.0f, 0.9f);
        const F lum = B::madd(cr.z, F(0.114f), B::madd(cr.x, F(0.299f), cr.y * F(0.587f)));
        const F keep = F(1.0f) - kd, clear = F(1.0f) - s;
        const F bed[3] = {cr.x, cr.y, cr.z};
        F body[3];
        for (int ch = 0; ch < 3; ++ch) {
            const F cd = B::madd(lum, kd, bed[ch] * keep);
            const F tint = B::madd(F(kDeepTint[ch]), s, F(kClearTint[ch]) * clear);
            body[ch] = B::madd(F(1.0f) - Tr[ch], tint * amb[ch], cd * Tr[ch]);
        }
        water = selectColour<B>(ray.hit, Vec3<B>{body[0], body[1], body[2]}, water);
    }
    return water;
}

template <class B>
inline Vec3<B> shadeWater(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& ro,
                          const Vec3<B>& rd, typename B::F t, typename B::M mask) {
    using F = typename B::F;
    const WaterSurface<B> w = waterSurface<B>(fc, ro, rd, t, mask);
    const Vec3<B>& p = w.p;
    const Vec3<B>& N = w.N;

    // Reflected ray, never below the horizon.
    const F c = B::madd(rd.z, N.z, B::madd(rd.x, N.x, rd.y * N.y));
    const F c2 = c * F(2.0f);
    const Vec3<B> R{B::madd(N.x, -c2, rd.x), B::abs(B::madd(N.y, -c2, rd.y)), B::madd(N.z, -c2, rd.z)};
    const Vec3<B> o{B::madd(N.x, F(0.045f), p.x), B::madd(N.y, F(0.045f), p.y), B::madd(N.z, F(0.045f), p.z)};
    const Vec3<B> refl = reflectedColour<B>(textureSlots, fc, o, R, t, mask);

    // Refracted ray, from just below the surface down to the sea bed.
    const RefractedRay<B> refracted = refractedRay<B>(fc, p, N, rd, c, mask);
    const Vec3<B> ambient = waterAmbient<B>(fc);
    const Vec3<B> water = waterBody<B>(textureSlots, fc, refracted, t, ambient);
    const F amb[3] = {ambient.x, ambient.y, ambient.z};

    const F fresnel = fresnelWeight<B>(c, mask);
    const F rest = F(1.0f) - fresnel;
    Vec3<B> col{B::madd(refl.x, fresnel, water.x * rest), B::madd(refl.y, fresnel, water.y * rest),
                B::madd(refl.z, fresnel, water.z * rest)};

    const Vec3<B> glint = waterGlint<B>(fc, refracted.T, w.h12);
    col = {B::madd(F(fc.sunColor[0]), glint.x, col.x), B::madd(F(fc.sunColor[1]), glint.y, col.y),
           B::madd(F(fc.sunColor[2]), glint.z, col.z)};

    const F foam = foamAmount<B>(fc, p, mask);
    const F under = F(1.0f) - foam;
    static constexpr float kFoam[3] = {0.66f, 0.75f, 0.69f};
    return {B::madd(amb[0] * F(kFoam[0]), foam, col.x * under), B::madd(amb[1] * F(kFoam[1]), foam, col.y * under),
            B::madd(amb[2] * F(kFoam[2]), foam, col.z * under)};
}

}  // namespace ZP_KERNEL_NAMESPACE
