#pragma once

// Where a view ray meets the animated sea. The sea is not part of the distance field: the march
// starts where the ray crosses the sea level and steps by the point's height above the 12-wave
// surface, until it is below that surface.

#include "kernel/sea/ocean_height.h"
#include "kernel/terrain/surface_normal.h"
#include "kernel/terrain/valley_terms.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kSeaCandidateSlope = -0.0001f;
constexpr float kTroughBound = -2.45f;  // below every possible water surface
constexpr int kSeaIterations = 96;

// The sea march's surface height at p: the 12-wave height at 4·(x, z − 0.7·time).
template <class B>
inline typename B::F seaMarchHeight(const FrameConstants& fc, const Vec3<B>& p) {
    using F = typename B::F;
    const F amp = swellAmplitude<B>(valleyCentreOffset<B>(p.x, p.z));
    const F w = waveHeight12<B>(fc, p.x * F(4.0f), (p.z - F(0.7f * fc.keyTime)) * F(4.0f));
    return seaSurfaceHeight<B>(w, amp);
}

// The distance along rd at which the ray meets the sea, or noHit when it does not meet it before
// tS (what the primary march found).
template <class B>
inline typename B::F seaMarch(const FrameConstants& fc, const Vec3<B>& ro, const Vec3<B>& rd, typename B::F tS,
                              float noHit) {
    using F = typename B::F;
    using M = typename B::M;
    const F tEnd = (F(kTroughBound) - ro.y) / rd.y;
    const F t0 = B::max((F(kSeaLevel) - ro.y) / rd.y, F(0.0f));
    M active = (rd.y < F(kSeaCandidateSlope)) & !(tEnd < F(0.0f)) & !(tS <= t0);
    const M candidate = active;
    if (!B::any(active)) return F(noHit);

    Vec3<B> p{B::madd(rd.x, t0, ro.x), B::madd(rd.y, t0, ro.y), B::madd(rd.z, t0, ro.z)};
    F distance = tEnd;  // the fallback when the surface is not met within the iterations
    for (int i = 0; i < kSeaIterations && B::any(active); ++i) {
        const F H = seaMarchHeight<B>(fc, p);
        const M hit = active & (p.y < H + F(0.001f));
        if (B::any(hit)) {
            const Vec3<B> d{p.x - ro.x, p.y - ro.y, p.z - ro.z};
            distance = B::select(hit, B::sqrt(B::madd(d.z, d.z, B::madd(d.y, d.y, d.x * d.x))), distance);
        }
        active = active & !hit;
        const F step = p.y - H;
        p = {B::select(active, B::madd(rd.x, step, p.x), p.x), B::select(active, B::madd(rd.y, step, p.y), p.y),
             B::select(active, B::madd(rd.z, step, p.z), p.z)};
    }
    return B::select(candidate & (distance < tS), distance, F(noHit));
}

}  // namespace ZP_KERNEL_NAMESPACE
