#pragma once

// The scene's lighting model for terrain, with its two inputs that trace the field: ambient
// occlusion along the normal and a soft shadow toward the light. The light is a point, the
// frame's light disc 141 units from the camera toward the sun or the moon.

#include "kernel/frame/frame_constants.h"
#include "kernel/terrain/surface_normal.h"
#include "kernel/terrain/valley_distance.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr int kShadowSteps = 24;
constexpr float kShadowThreshold = 0.8f;  // any distance above it changes neither step nor penumbra

template <class B>
inline typename B::F dot(const Vec3<B>& a, const Vec3<B>& b) {
    return B::madd(a.z, b.z, B::madd(a.y, b.y, a.x * b.x));
}

template <class B>
struct LightVector {
    Vec3<B> L;            // unit vector from the point toward the light
    typename B::F dist;   // distance to the light
};

template <class B>
inline LightVector<B> lightVector(const FrameConstants& fc, const Vec3<B>& p) {
    using F = typename B::F;
    const float* disc = fc.lightDiscPosition;
    const Vec3<B> ld{F(disc[0]) - p.x, F(disc[1]) - p.y, F(disc[2]) - p.z};
    const F dist = lengthOf<B>(ld);
    const F inv = F(1.0f) / dist;
    return {{ld.x * inv, ld.y * inv, ld.z * inv}, dist};
}

// The occlusion when every tap touches the surface (all distances 0): 1 − 2·Σ w_i·h_i, about
// 0.064, rounded as the taps round it without fused multiply-adds.
constexpr float occlusionFloor() {
    float sum = 0.0f, weight = 1.0f;
    for (int i = 0; i < 5; ++i) {
        const float h = static_cast<float>(i) * 0.12f + 0.01f;
        sum = h * weight + sum;
        weight = weight * 0.7f;
    }
    return 1.0f - (sum + sum);
}
constexpr float kOcclusionFloor = occlusionFloor();

// Five taps of the full field along the normal; a tap nearer the ground than its height, once the
// distance is corrected by the gradient length, adds occlusion. 1 is open; the least value is
// that of a point whose taps all touch the surface: taps inside a thin ledge or fin would
// otherwise drive it to 0 and turn the point, sunlight included, black. field(q, mask) is the
// full distance field; tests put stand-ins in its place.
template <class B, class Field>
inline typename B::F ambientOcclusion(const Vec3<B>& p, const Vec3<B>& n, typename B::F gradLen, typename B::M mask,
                                      Field field) {
    using F = typename B::F;
    const F invG = F(1.0f) / clampTo<B>(gradLen, 0.25f, 4.0f);
    F sum(0.0f);
    float weight = 1.0f;
    for (int i = 0; i < 5; ++i) {
        const F h(B::madd(static_cast<float>(i), 0.12f, 0.01f));
        const F d = field(Vec3<B>{B::madd(n.x, h, p.x), B::madd(n.y, h, p.y), B::madd(n.z, h, p.z)}, mask);
        sum = B::madd(B::madd(d, -invG, h), F(weight), sum);
        weight = weight * 0.7f;
    }
    return clampTo<B>(F(1.0f) - (sum + sum), kOcclusionFloor, 1.0f);
}

// Penumbra toward the light: at most 24 steps of the bounded field from just above the surface.
// Lanes outside the mask, and every lane while the light is off, get 1 (no shadow). field(q,
// threshold, mask) is the bounded distance field.
template <class B, class Field>
inline typename B::F softShadow(const FrameConstants& fc, const Vec3<B>& p, const Vec3<B>& n, const Vec3<B>& L,
                                typename B::M mask, Field field) {
    using F = typename B::F;
    using M = typename B::M;
    if (!(fc.lightIntensity > 0.0f)) return F(1.0f);
    const Vec3<B> o{B::madd(n.x, F(0.0015f), p.x), B::madd(n.y, F(0.0015f), p.y), B::madd(n.z, F(0.0015f), p.z)};
    F res(1.0f), s(0.02f);
    M active = mask;
    for (int i = 0; i < kShadowSteps && B::any(active); ++i) {
        const F h = field(Vec3<B>{B::madd(L.x, s, o.x), B::madd(L.y, s, o.y), B::madd(L.z, s, o.z)},
                          kShadowThreshold, active);
        res = B::select(active, B::min(res, (h * F(16.0f)) / s), res);
        s = B::select(active, s + clampTo<B>(h, 0.02f, 0.5f), s);
        active = active & !((res < F(0.001f)) | (s > F(12.0f)));
    }
    return B::madd(saturate<B>(res), F(0.85f), F(0.15f));
}

// The lighting model. alb is the albedo, nb the shading normal, rd the camera (or secondary) ray,
// lv the light vector, AO and shadow in [0, 1]. Linear RGB, not clamped.
template <class B>
inline Vec3<B> lightTerrain(const FrameConstants& fc, const Vec3<B>& alb, const Vec3<B>& nb, const Vec3<B>& rd,
                            const LightVector<B>& lv, typename B::F AO, typename B::F shadow) {
    using F = typename B::F;
    const F vis = B::min(B::madd(AO, F(0.25f), shadow), F(1.25f));
    const F dist = lv.dist;
    const F att = F(3.0f) / B::madd(dist * F(5e-5f), dist, B::madd(dist, F(0.005f), F(1.0f)));
    const F diff = B::max(dot<B>(nb, lv.L), F(0.0f));
    const F rn = dot<B>(rd, nb);
    const F k = rn + rn;
    const Vec3<B> R{B::madd(nb.x, -k, rd.x), B::madd(nb.y, -k, rd.y), B::madd(nb.z, -k, rd.z)};
    F specular = B::max(dot<B>(R, lv.L), F(0.0f));
    for (int i = 0; i < 6; ++i) specular = specular * specular;  // the 64th power
    const float I = fc.lightIntensity;
    const F af = B::madd(F(I), vis, F(1.0f - I));
    const F up = B::madd(nb.y, F(0.35f), F(0.45f));
    const F down = saturate<B>(B::madd(nb.y, F(-0.5f), F(0.5f)));

    static constexpr float kTint[3] = {1.0f, 0.83f, 0.76f};
    static constexpr float kAmbient[3] = {0.42f, 0.5f, 0.62f};
    static constexpr float kBounce[3] = {0.5f, 0.36f, 0.26f};
    const F* albedo[3] = {&alb.x, &alb.y, &alb.z};
    F out[3];
    for (int c = 0; c < 3; ++c) {
        const F a = *albedo[c];
        const F aC = a * F(fc.lightColor[c]);
        const F tinted = c == 0 ? aC : aC * F(kTint[c]);
        const F direct = B::madd((((tinted * F(0.3f)) * specular) * vis), att, ((aC * diff) * vis) * att);
        const F sky(fc.skyLightColor[c]);
        const F ambient = (((a * F(kAmbient[c])) * sky) * up) * af;
        const F bounce = ((((a * F(kBounce[c])) * sky) * F(0.25f)) * down) * af;
        out[c] = (bounce + (ambient + direct)) * AO;
    }
    return {out[0], out[1], out[2]};
}

}  // namespace ZP_KERNEL_NAMESPACE
