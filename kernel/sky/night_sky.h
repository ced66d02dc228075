#pragma once

// The light the night adds to the sky: twinkling stars fixed on the sky, the moon's glow and its
// mottled disc, faded in as the sun goes down.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/math/radian_sine.h"
#include "kernel/math/value_noise.h"

namespace ZP_KERNEL_NAMESPACE {

// 1 at night, 0 whenever the sun is above the horizon.
template <class B>
inline float nightFactor(const FrameConstants& fc) {
    return 1.0f - smoothstep<B>((fc.sunDirection[1] + 0.18f) * 5.5555553f);
}

// A hash read as an unsigned number times 2^−32.
template <class B>
ZP_FORCE_INLINE typename B::F hashUnit(typename B::I h) {
    return B::unsignedToFloat(h) * typename B::F(0x1p-32f);
}

// The hash of a star cell moved by a fixed offset: each sum rounded to float, then truncated.
template <class B>
ZP_FORCE_INLINE typename B::F cellOffsetHash(const Vec3<B>& cell, float offset) {
    using F = typename B::F;
    return hashUnit<B>(latticeHash<B>(B::truncToInt(cell.x + F(offset)), B::truncToInt(cell.y + F(offset)),
                                      B::truncToInt(cell.z + F(offset))));
}

// Where only a formula is given, sums and products run left to right (a dot product or a
// length is (x + y) + z) and the fourth power of the brightness is (x²)². Lanes outside the mask
// get 0.
template <class B>
inline Vec3<B> nightSkyColor(const FrameConstants& fc, const Vec3<B>& rd, typename B::M mask) {
    using F = typename B::F;
    const Vec3<B> none{F(0.0f), F(0.0f), F(0.0f)};
    const float night = nightFactor<B>(fc);
    if (!(night > 0.0f)) return none;
    const auto live = mask & (rd.y > F(0.0f));
    if (!B::any(live)) return none;

    // Stars: one cell of 260 × rd in about 3.5 per cent holds one.
    const Vec3<B> P{F(260.0f) * rd.x, F(260.0f) * rd.y, F(260.0f) * rd.z};
    const Vec3<B> C{B::floor(P.x), B::floor(P.y), B::floor(P.z)};
    const F h = hashUnit<B>(latticeHash<B>(B::truncToInt(C.x), B::truncToInt(C.y), B::truncToInt(C.z)));
    const auto hasStar = live & (h > F(0.965f));
    Vec3<B> star = none;
    if (B::any(hasStar)) {
        const F jx = cellOffsetHash<B>(C, 17.1f), jy = cellOffsetHash<B>(C, 3.7f), jz = cellOffsetHash<B>(C, 41.3f);
        const F cx = (C.x + F(0.5f)) + F(0.7f) * (jx - F(0.5f));
        const F cy = (C.y + F(0.5f)) + F(0.7f) * (jy - F(0.5f));
        const F cz = (C.z + F(0.5f)) + F(0.7f) * (jz - F(0.5f));
        const float size = B::max((fc.pixelCone * 1.3f) * 260.0f, 0.1f);
        const F dx = P.x - cx, dy = P.y - cy, dz = P.z - cz;
        const F distance = B::sqrt((dx * dx + dy * dy) + dz * dz);
        const F falloff = F(1.0f) - smoothstep<B>(distance * F(1.0f / size));

        const F brightness = B::madd(fourthPower<B>((h - F(0.965f)) / F(0.035f)), F(1.2f), F(0.08f));
        const F twinkleAngle = F(40.0f) * h + B::madd(h, F(3.0f), F(2.0f)) * F(fc.keyTime);
        const F twinkle = B::madd(F(0.25f), sinRadians<B>(twinkleAngle), F(0.75f));
        const F c = cellOffsetHash<B>(C, 9.9f);
        const F oneMinusC = F(1.0f) - c;
        auto tint = [&](float cool, float warm) { return F(warm) * oneMinusC + F(cool) * c; };
        auto lit = [&](const F& t) { return B::select(hasStar, ((t * brightness) * twinkle) * falloff, F(0.0f)); };
        star = {lit(tint(0.75f, 1.0f)), lit(tint(0.85f, 0.85f)), lit(tint(1.0f, 0.7f))};
    }
    const F horizonFade = smoothstep<B>(F(4.0f) * rd.y);

    // The moon's glow, and its disc within 1.2 radii.
    const float* moon = fc.moonDirection;
    const F mu = (rd.x * F(moon[0]) + rd.y * F(moon[1])) + rd.z * F(moon[2]);
    const F glow = B::pow(B::max(mu, F(0.0f)), F(300.0f), live);
    const F dm = B::sqrt(B::max((F(1.0f) - mu) * F(2.0f), F(0.0f))) / F(0.0055f);
    const auto onDisc = live & (dm < F(1.2f));
    F surface = F(0.0f), edge = F(0.0f);
    if (B::any(onDisc)) {
        edge = B::select(onDisc, F(1.0f) - smoothstep<B>((dm - F(0.9f)) * F(4.999999f)), F(0.0f));
        surface = B::madd(F(0.2f), valueNoise2<B>(F(900.0f) * rd.x, F(900.0f) * rd.z), F(0.8f));
    }

    auto channel = [&](const F& s, float glowColour, float discColour) {
        const F sum = (s * horizonFade + glow * F(glowColour)) + (F(discColour) * surface) * edge;
        return B::select(live, sum * F(night), F(0.0f));
    };
    return {channel(star.x, 0.044f, 0.80999994f), channel(star.y, 0.051999997f, 0.837f),
            channel(star.z, 0.072f, 0.9f)};
}

}  // namespace ZP_KERNEL_NAMESPACE
