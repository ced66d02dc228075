#pragma once

// The surface albedo of rock and sand, linear RGB, not clamped: the rock texture to the power
// 1.6 under a noise-driven tint on flat ground, the sand texture blended in on flat ground near
// the waterline, and a factor that brightens sand-free ground below the waterline.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/texture/texture_slot.h"
#include "kernel/texture/triplanar_sampler.h"
#include "kernel/terrain/valley_centre.h"
#include "kernel/math/value_noise.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr int kRockTextureSlot = 0;
constexpr int kSandTextureSlot = 1;
constexpr float kRockTextureScale = 8.0f;  // world units per repeat
constexpr float kSandTextureScale = 3.0f;
constexpr float kTextureGamma = 1.6f;

// a × (1 − t) + b × t.
template <class B>
inline typename B::F mixLinear(typename B::F a, typename B::F b, typename B::F t) {
    return B::madd(b, t, a * (typename B::F(1.0f) - t));
}

template <class B>
inline Vec3<B> mixLinear(const Vec3<B>& a, const float b[3], typename B::F t) {
    using F = typename B::F;
    return {mixLinear<B>(a.x, F(b[0]), t), mixLinear<B>(a.y, F(b[1]), t), mixLinear<B>(a.z, F(b[2]), t)};
}

// The texture gamma of a colour, in the lanes of the mask.
template <class B>
inline Vec3<B> powTextureGamma(const Vec3<B>& c, typename B::M mask) {
    const typename B::F g(kTextureGamma);
    return {B::pow(c.x, g, mask), B::pow(c.y, g, mask), B::pow(c.z, g, mask)};
}

// The albedo given the source of its two texture samples: sample(slot, scale, mask) returns the
// triplanar colour of texture slot `slot` at `scale` for the lanes of the mask. The sand is asked
// for at most once, for the lanes that show sand.
template <class B, class Sampler>
inline Vec3<B> materialAlbedoFromSamples(Sampler& sample, const Vec3<B>& p, const Vec3<B>& n, typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    auto S = [](F x) { return smoothstep<B>(x); };
    auto N = [](F x, F z) { return valueNoise2<B>(x, z); };

    const Vec3<B> rockLin = powTextureGamma<B>(sample(kRockTextureSlot, kRockTextureScale, mask), mask);

    // Valley steepness and the offset at which the wall reaches the shelf (both forms give 16 at u = 8).
    const F m = valleyWallSteepness<B>(p.z);
    const F u = F(3.5f) / m;
    const F wallReach = B::select(u < F(8.0f), B::sqrt(F(32.0f) * u), u + F(8.0f));

    // Noise layers at the point's horizontal coordinates (true divisions).
    const F A = B::madd(F(0.4f), N(p.x / F(12.04f) + F(11.3f), p.z / F(12.04f) + F(11.3f)),
                        F(0.6f) * N(p.x / F(28.0f), p.z / F(28.0f)));
    const F Bn = B::madd(F(0.35f), N(p.x / F(1.2f) + F(9.7f), p.z / F(1.2f) + F(9.7f)),
                         F(0.65f) * N(p.x / F(3.0f) + F(4.1f), p.z / F(3.0f) + F(4.1f)));
    const F C = N(p.x / F(37.0f) + F(21.7f), p.z / F(37.0f) + F(21.7f));

    // How strongly the tint shows: on flat ground, where the noise allows.
    const F flat = S((n.y - F(0.7f)) * F(3.3333333f));
    const F s1 = S((A - F(0.18f)) * F(3.125f));
    const F c1 = mixLinear<B>(F(0.35f), F(1.0f), s1) * S((B::madd(s1 - F(0.5f), F(0.3f), Bn) - F(0.2f)) * F(3.571429f));
    const F c2 = F(0.4f) * S((Bn - F(0.5f)) * F(5.0000005f));
    const F cover = B::max(c1, c2) * flat;

    static const float kTintStops[6][3] = {{0.62f, 0.82f, 0.28f}, {0.5f, 0.76f, 0.3f}, {0.82f, 1.05f, 0.3f},
                                           {0.72f, 0.85f, 0.56f}, {1.0f, 0.9f, 0.5f},  {0.8f, 1.3f, 0.2f}};
    Vec3<B> tint{F(kTintStops[0][0]), F(kTintStops[0][1]), F(kTintStops[0][2])};
    tint = mixLinear<B>(tint, kTintStops[1], S((C - F(0.1f)) * F(4.9999995f)));
    tint = mixLinear<B>(tint, kTintStops[2], S((C - F(0.35f)) * F(4.9999995f)));
    tint = mixLinear<B>(tint, kTintStops[3], S((C - F(0.6f)) * F(6.666668f)));
    tint = mixLinear<B>(tint, kTintStops[4], S((C - F(0.8f)) * F(6.666668f)));
    tint = mixLinear<B>(tint, kTintStops[5], S((n.y - F(0.9f)) * F(9.999998f)) * S((Bn - F(0.78f)) * F(7.1428547f)));

    Vec3<B> colour{rockLin.x * mixLinear<B>(F(1.0f), tint.x, cover), rockLin.y * mixLinear<B>(F(1.0f), tint.y, cover),
                   rockLin.z * mixLinear<B>(F(1.0f), tint.z, cover)};

    // Height of the valley's cross-section above the water at the point's lateral offset.
    const F dx = valleyCentreOffset<B>(p.x, p.z);
    const F e = dx - F(7.0f);
    const F edge = clampTo<B>(e, 0.0f, 16.0f);
    const F bank = F(1.75f) - B::madd(edge * edge, F(0.03125f), B::max(e - F(16.0f), F(0.0f))) * m;
    const F w = dx - (wallReach + F(7.0f));
    const F shelf = B::madd(F(-0.25f), clampTo<B>(w, 0.0f, 10.88f), F(-1.75f)) -
                    m * B::max(w - F(10.88f), F(0.0f));
    const F seaFloor = B::madd(F(-0.03f), B::max(e, F(0.0f)), F(-5.45f));
    const F Hs = B::max(B::max(bank, shelf), seaFloor) + F(1.95f);

    // Sand: near the waterline, on flat ground, on the beach between shelf and sea floor.
    const F yy = p.y + F(1.95f);
    F sand = (F(1.0f) - S((Hs - F(0.2f)) * F(0.5f))) * S(e * F(0.25f));
    sand = S((Hs + F(3.2f)) * F(0.7142857f)) * sand;
    sand = S((n.y - F(0.6f)) * F(4.0f)) * sand;
    sand = (F(1.0f) - S((yy + F(0.10000001f)) * F(1.111111f))) * sand;
    sand = S((yy + F(2.5f)) * F(0.6666667f)) * sand;

    const M sandLanes = mask & (sand > F(0.0f));
    if (B::any(sandLanes)) {
        const Vec3<B> sandLin = powTextureGamma<B>(sample(kSandTextureSlot, kSandTextureScale, sandLanes), sandLanes);
        const F wet = mixLinear<B>(F(0.6f), F(1.0f), S(yy * F(2.2222223f)));
        colour.x = B::select(sandLanes, mixLinear<B>(colour.x, sandLin.x * wet, sand), colour.x);
        colour.y = B::select(sandLanes, mixLinear<B>(colour.y, sandLin.y * wet, sand), colour.y);
        colour.z = B::select(sandLanes, mixLinear<B>(colour.z, sandLin.z * wet, sand), colour.z);
    }

    // Sand-free ground below the waterline is brightened up to twice.
    const F lift = mixLinear<B>(F(2.0f), F(1.0f), S((p.y + F(2.0f)) * F(1.0526316f)));
    const F factor = mixLinear<B>(lift, F(1.0f), sand);
    return {colour.x * factor, colour.y * factor, colour.z * factor};
}

// p is the surface point, n its unit geometric normal; fa and fb are the pixel's footprint
// vectors on the surface and only choose the level of detail. Reads texture slots 0 and 1 and
// fc.texturesPow2.
template <class B>
inline Vec3<B> materialAlbedo(const TextureSlot* textureSlots, const FrameConstants& fc, const Vec3<B>& p,
                              const Vec3<B>& n, const Vec3<B>& fa, const Vec3<B>& fb, typename B::M mask) {
    auto sample = [&](int slot, float scale, typename B::M lanes) {
        return sampleTriplanar<B>(textureSlots[slot], fc, p, n, scale, fa, fb, lanes);
    };
    return materialAlbedoFromSamples<B>(sample, p, n, mask);
}

}  // namespace ZP_KERNEL_NAMESPACE
