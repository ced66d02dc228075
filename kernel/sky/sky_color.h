#pragma once

// The sky seen along a view direction, and the fog that blends a surface toward it.
// Frame values (sun, day and twilight factors, sky colours) come from the thread's FrameConstants.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"

namespace ZP_KERNEL_NAMESPACE {

// Where only a formula is given, sums and products run left to right (a dot product is
// (x + y) + z) and powers are repeated products. Only the lanes of the mask carry meaning.
template <class B>
inline Vec3<B> skyColor(const FrameConstants& fc, const Vec3<B>& rd, typename B::M mask) {
    using F = typename B::F;
    const float* S = fc.sunDirection;
    const float tw = fc.twilightFactor, day = fc.dayFactor;

    const F mu = (rd.x * F(S[0]) + rd.y * F(S[1])) + rd.z * F(S[2]);
    const F oneMinusMu = F(1.0f) - mu;
    // Chord distance to the sun over 1.3.
    const F g = B::sqrt(B::max(oneMinusMu + oneMinusMu, F(0.0f))) * F(0.7692308f);
    const F glow = B::max(B::exp(-B::pow(g, F(0.3f), mask)) - F(0.4f), F(0.0f)) * F(1.6666666f);

    const F m = B::max(mu, F(0.0f));
    const F M = m * m;
    const F yUp = B::max(rd.y, F(0.0f));

    // Warm band around the sun near the horizon.
    const F bandShape = B::madd(B::madd(F(1.4f), M, F(0.35f)), F(tw), F(1.0f - tw));
    const F bandSpread = B::madd(F(0.6f), M * M, F(0.2f));
    const F a = saturate<B>(((bandShape * bandSpread) * fourthPower<B>(F(1.0f) - yUp)) * F(B::max(tw, day)));
    const float bandBrightness = B::max(0.6f * tw, day);
    const float warmR = (0.95f * (1.0f - tw) + tw) * bandBrightness;
    const float warmG = (0.45f * tw + 0.8f * (1.0f - tw)) * bandBrightness;
    const float warmB = (0.2f * tw + 0.66f * (1.0f - tw)) * bandBrightness;

    // Vertical gradient; everything at or below the horizon takes the horizon colour.
    const F s = B::sqrt(yUp);
    const F oneMinusS = F(1.0f) - s;
    const F oneMinusA = F(1.0f) - a;
    auto base = [&](float warm, float horizon, float zenith) {
        const F gradient = F(horizon) * oneMinusS + F(zenith) * s;
        return a * F(warm) + oneMinusA * gradient;
    };

    // Brightening toward the sun while it is near the horizon.
    const F q = F(1.0f) - saturate<B>(g);
    const F q5 = fourthPower<B>(q) * q;  // (q²)² × q
    const float duskRise = smoothstep<B>((S[1] + 0.12f) * 8.333334f);
    const float duskFall = 1.0f - smoothstep<B>(2.2222223f * S[1]);
    const F duskGain = F(1.0f) + ((q5 * F(duskRise)) * F(duskFall)) * F(2.5f);

    Vec3<B> out;
    out.x = (F(0.3f * fc.sunColor[0]) * glow) + base(warmR, fc.skyHorizonColor[0], fc.skyZenithColor[0]) * duskGain;
    out.y = (F(0.3f * fc.sunColor[1]) * glow) + base(warmG, fc.skyHorizonColor[1], fc.skyZenithColor[1]) * duskGain;
    out.z = (F(0.3f * fc.sunColor[2]) * glow) + base(warmB, fc.skyHorizonColor[2], fc.skyZenithColor[2]) * duskGain;
    return out;
}

// The fog amount for a distance t along the ray: 0 up to 8, 1 from 190 on.
template <class B>
inline typename B::F fogAmount(typename B::F t) {
    using F = typename B::F;
    const F far = smoothstep<B>((t - F(180.0f)) * F(0.1f));
    const F e = F(0.024f) * B::max(t - F(8.0f), F(0.0f));
    return B::max(far, F(1.0f) - B::exp(-(e * e)));
}

template <class B>
inline Vec3<B> applyFog(const FrameConstants& fc, const Vec3<B>& colour, const Vec3<B>& rd, typename B::F t,
                        typename B::M mask) {
    using F = typename B::F;
    const F k = fogAmount<B>(t);
    const F keep = F(1.0f) - k;
    const Vec3<B> sky = skyColor<B>(fc, rd, mask);
    return {colour.x * keep + sky.x * k, colour.y * keep + sky.y * k, colour.z * keep + sky.z * k};
}

}  // namespace ZP_KERNEL_NAMESPACE
