#pragma once

// The open sky along a direction: the sun disc, the sky, the night sky and the clouds. The pixel
// main shows it for sky samples, the water for reflected rays that meet no terrain.

#include "kernel/sky/cloud_layer.h"
#include "kernel/sky/night_sky.h"
#include "kernel/sky/sky_color.h"

namespace ZP_KERNEL_NAMESPACE {

// The sun disc term is 0.0004 / g^1.7 of the sun colour, g the chord to the sun, at least 0.004.
// Only the lanes of the mask carry meaning.
template <class B>
inline Vec3<B> openSkyColor(const FrameConstants& fc, const Vec3<B>& ro, const Vec3<B>& rd, typename B::M mask) {
    using F = typename B::F;
    const float* S = fc.sunDirection;
    const F c = B::madd(rd.z, F(S[2]), B::madd(rd.x, F(S[0]), rd.y * F(S[1])));
    const F oneMinusC = F(1.0f) - c;
    const F g = B::max(B::sqrt(B::max(oneMinusC + oneMinusC, F(0.0f))), F(0.004f));
    const F k = F(0.0004f) / B::pow(g, F(1.7f), mask);
    const Vec3<B> sky = skyColor<B>(fc, rd, mask);
    const Vec3<B> night = nightSkyColor<B>(fc, rd, mask);
    const Vec3<B> colour{B::madd(F(fc.sunColor[0]), k, sky.x) + night.x, B::madd(F(fc.sunColor[1]), k, sky.y) + night.y,
                         B::madd(F(fc.sunColor[2]), k, sky.z) + night.z};
    return applyClouds<B>(fc, colour, ro, rd);
}

}  // namespace ZP_KERNEL_NAMESPACE
