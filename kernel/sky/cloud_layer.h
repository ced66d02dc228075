#pragma once

// A drifting cloud layer at height 1000, laid over the colour seen along rising rays. Its density
// comes from two stacks of simplex noise thinned by a patchy cover; each cloud is lit through
// its density seen from a point shifted toward the light.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/math/simplex_noise.h"

namespace ZP_KERNEL_NAMESPACE {

// Four octaves, each rotated and doubled in scale, weighted 0.5, 0.25, 0.125, 0.0625 and added
// in that order.
template <class B>
inline typename B::F cloudNoiseStack(typename B::F x, typename B::F y) {
    using F = typename B::F;
    F sum = F(0.5f) * simplexNoise<B>(x, y);
    const float weights[3] = {0.25f, 0.125f, 0.0625f};
    for (float w : weights) {
        const F nx = F(1.6f) * x - F(1.2f) * y;
        const F ny = F(1.2f) * x + F(1.6f) * y;
        x = nx;
        y = ny;
        sum = sum + F(w) * simplexNoise<B>(x, y);
    }
    return sum;
}

// smoothstep(((n × 0.5 + 0.5) − cover − offset) × k): density from a noise stack.
template <class B>
inline typename B::F cloudDensity(typename B::F n, typename B::F cover, float offset, float k) {
    using F = typename B::F;
    return smoothstep<B>(((B::madd(n, F(0.5f), F(0.5f)) - cover) - F(offset)) * F(k));
}

// Where only a formula is given, sums and products run left to right (a dot product is
// (x + y) + z).
template <class B>
inline Vec3<B> applyClouds(const FrameConstants& fc, const Vec3<B>& colour, const Vec3<B>& ro, const Vec3<B>& rd) {
    using F = typename B::F;
    // Rays that do not rise see no cloud.
    auto live = rd.y > F(0.0f);
    if (!B::any(live)) return colour;

    const F t = (F(1000.0f) - ro.y) / (rd.y + F(0.06f));  // 0.06 keeps t finite for flat rays
    const F fadeNear = B::exp(F(-6.25e-05f) * t);
    const F farArg = (t * F(0.024f)) * F(0.01f);
    const F fade = fadeNear * B::exp(-(farArg * farArg));
    live = live & !(fade < F(0.002f));
    if (!B::any(live)) return colour;

    // Where the ray meets the layer, in layer units, drifting with time.
    const float T = fc.keyTime;
    const F qx = B::madd(B::madd(rd.x, t, ro.x), F(0.0007142857f), F(0.0012f * T));
    const F qy = B::madd(B::madd(rd.z, t, ro.z), F(0.0007142857f), F(0.003f * T));

    // Sparse stack, finely warped.
    const F w = simplexNoise<B>(F(10.0f) * qx, F(10.0f) * qy);
    const F A = cloudNoiseStack<B>(F(2.0f) * qx + F(0.008f) * w, F(2.0f) * qy + F(0.008f) * w);
    // Broad stack, warped by two coarser noises.
    const F wX = simplexNoise<B>(F(2.0f) * qx, F(2.1f) * qy);
    const F wY = simplexNoise<B>(F(1.5f) * qx, F(1.2f) * qy);
    const F Bs = cloudNoiseStack<B>((F(0.5f) * qx + F(7.3f)) + F(0.05f) * wX, (F(0.5f) * qy + F(7.3f)) + F(0.05f) * wY);
    // Patchy cover.
    const F c1 = simplexNoise<B>(F(6.0f) * qx, F(6.0f) * qy);
    const F c2 = simplexNoise<B>(F(13.0f) * qx + F(3.1f), F(13.0f) * qy + F(3.1f));
    const F cover = F(0.036000002f) * smoothstep<B>((F(0.65f) * c1 + F(0.35f) * c2) + F(0.4f));

    const F dA = cloudDensity<B>(A, cover, 0.65999997f, 4.545454f);
    const F dB = cloudDensity<B>(Bs, cover, 0.44f, 2.4999998f);
    live = live & ((dA + dB) > F(0.0f));
    if (!B::any(live)) return colour;

    // Light samples from a point shifted toward the light, without warp or cover.
    const float* L = fc.lightDirection;
    const float lx = L[0] + 0.0001f;
    const float reach = (clampTo<B>(0.35f / B::max(L[1], 0.05f), 0.4f, 3.0f) * 0.03f) * 1.65f;
    const float length = B::sqrt(L[2] * L[2] + lx * lx);
    const float ox = (lx / length) * reach, oy = (L[2] / length) * reach;
    const F px = qx + F(ox), py = qy + F(oy);
    const F lA = cloudDensity<B>(cloudNoiseStack<B>(F(2.0f) * px, F(2.0f) * py), F(0.0f), 0.65999997f, 4.545454f);
    const F lB = cloudDensity<B>(cloudNoiseStack<B>(F(0.5f) * px + F(7.3f), F(0.5f) * py + F(7.3f)), F(0.0f),
                                 0.44f, 2.4999998f);

    // Optical depths.
    const F D = F(0.5f) * dA + dB;
    const F T1 = B::exp(F(-0.9f) * ((F(0.5f) * lA + lB) * F(1.4f) + F(0.5f) * D));
    const F T2 = B::exp(F(-1.8f) * D);

    // Forward scattering toward the light, capped at 6.
    const F mu = (rd.x * F(L[0]) + rd.y * F(L[1])) + rd.z * F(L[2]);
    const F h = F(1.36f) - F(1.2f) * mu;
    const F phase = B::madd(B::min(F(1.5860189f) / (B::sqrt(h) * h), F(6.0f)), F(0.15f), F(0.85f));
    const F e = smoothstep<B>(F(1.1111112f) * mu);
    const F edge = e + (F(2.0f) * (F(1.0f) - T2)) * (F(1.0f) - e);
    const F s = smoothstep<B>((D - F(0.3f)) * F(0.909091f));
    const F dark = F(0.65f) * s + (F(1.0f) - s);

    const F transmitted = B::madd(F(0.8f), T1, F(0.2f));
    const F alphaA = (dA * fade) * B::exp(F(-0.00010416667f) * t);
    const F alphaB = dB * fade;
    const float warm[3] = {1.0f, 0.45f, 0.2f};

    auto channel = [&](int c, const F& under) ZP_FORCE_INLINE_LAMBDA {
        const float ambient = 0.85f * (0.5f * fc.skyHorizonColor[c] + 0.6f * fc.skyZenithColor[c]);
        const float glow = ((warm[c] * 0.25f) * fc.twilightFactor) * fc.dayFactor;
        const F direct = ((F(1.5f * fc.lightColor[c]) * transmitted) * edge) * phase;
        const F cloud = (F(ambient) * dark + F(glow)) + direct;
        const F m = cloud * alphaA + under * (F(1.0f) - alphaA);
        const F result = cloud * alphaB + m * (F(1.0f) - alphaB);
        return B::select(live, result, under);
    };
    return {channel(0, colour.x), channel(1, colour.y), channel(2, colour.z)};
}

}  // namespace ZP_KERNEL_NAMESPACE
