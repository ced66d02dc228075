#pragma once

// The sea surface's normal at a water point: the wave field's heights at three nearby points give
// the geometric normal, which is blended toward straight up with distance and tilted by four
// short ripples that fade out as the pixel footprint grows past their wavelength.

#include "kernel/math/exact_product.h"
#include "kernel/sea/ocean_height.h"
#include "kernel/terrain/surface_normal.h"
#include "kernel/terrain/valley_terms.h"

namespace ZP_KERNEL_NAMESPACE {

struct Ripple {
    float dirX, dirZ;
    float wavelength;
    float waveNumber;   // used for the phase
    float speed;
    float amplitude;
};

constexpr Ripple kRipples[4] = {
    {0.19611615f, 0.9805807f, 3.3f, 1.9039956f, 0.6f, 0.035f},
    {-0.4472136f, 0.8944272f, 2.1f, 2.9919932f, 0.9f, 0.025f},
    {0.3303504f, 0.9438583f, 0.7f, 8.97598f, 2.1f, 0.03f},
    {-0.28734788f, 0.95782626f, 0.45f, 13.962635f, 2.7f, 0.02f},
};

// An angle in radians as turns, the quotient by 2π rounded toward zero, so that the phase does
// not depend on how one product rounds.
template <class B>
inline typename B::F radiansToTurnsTowardZero(typename B::F x) {
    using F = typename B::F;
    using I = typename B::I;
    const F hi = x * F(kInverseTwoPi.value);
    const F lo = productRemainder<B>(x, kInverseTwoPi, hi);
    return B::select(lo * hi < F(0.0f), B::fromBits(B::bits(hi) - I(1u)), hi);
}

template <class B>
struct WaterSurface {
    Vec3<B> p;          // the water point, at the ray's own height
    Vec3<B> N;          // the water normal
    typename B::F h12;  // the 12-wave height at the water point
};

template <class B>
inline WaterSurface<B> waterSurface(const FrameConstants& fc, const Vec3<B>& ro, const Vec3<B>& rd, typename B::F t,
                                    typename B::M mask) {
    using F = typename B::F;
    const float time = fc.keyTime;
    const F drift(time * 0.7f);
    WaterSurface<B> w;
    const Vec3<B> p{B::madd(rd.x, t, ro.x), B::madd(rd.y, t, ro.y), B::madd(rd.z, t, ro.z)};
    w.p = p;

    // Heights at A = (x, z), B = (x − 0.0025, z) and C = (x, z + 0.0025).
    const F bx = p.x - F(0.0025f), cz = p.z + F(0.0025f);
    const F four(4.0f);
    w.h12 = F(0.0f);
    const OceanHeights<B> H = oceanHeight<B>(fc, p.x * four, (p.z - drift) * four, bx * four, (p.z - drift) * four,
                                             p.x * four, (cz - drift) * four, &w.h12, mask);
    const F sinA = sinTurns<B>(p.z * F(0.011936621f));
    const F sinC = sinTurns<B>(cz * F(0.011936621f));
    const F ampA = swellAmplitude<B>(B::madd(sinA, F(-8.0f), p.x));
    const F ampB = swellAmplitude<B>(B::madd(sinA, F(-8.0f), bx));
    const F ampC = swellAmplitude<B>(B::madd(sinC, F(-8.0f), p.x));
    const F yA = seaSurfaceHeight<B>(H.a, ampA);

    // Geometric normal u × v of the two surface chords from A.
    const Vec3<B> u{p.x - bx, B::madd(F(1.0f) - H.b, ampB, F(1.95f)) + yA, p.z - p.z};
    const Vec3<B> v{p.x - p.x, B::madd(F(1.0f) - H.c, ampC, F(1.95f)) + yA, p.z - cz};
    Vec3<B> n{B::madd(u.y, v.z, -(u.z * v.y)), B::madd(u.z, v.x, -(u.x * v.z)), B::madd(u.x, v.y, -(u.y * v.x))};
    n = normalized<B>(n);

    // Toward straight up with distance: at most 0.8 of the way.
    const F f = B::min(F(1.0f), F(1.1f) * B::sqrt((F(4.0f) * t) * F(0.01f))) * F(0.8f);
    const F keep = F(1.0f) - f;
    n = normalized<B>(Vec3<B>{n.x * keep, B::madd(n.y, keep, f), n.z * keep});

    // Ripples, faded by the footprint: full while it is at most λ/16, gone from λ/6 on.
    const F fp = B::max(t * F(fc.pixelCone), F(0.0001f));
    const F qz = p.z - drift;
    F sx(0.0f), sz(0.0f);
    for (const Ripple& r : kRipples) {
        const F g = saturate<B>((F(r.wavelength) / fp + F(-6.0f)) / F(10.0f));
        const F phase = B::madd(B::madd(F(r.dirZ), qz, F(r.dirX) * p.x), F(r.waveNumber), F(-(r.speed * time)));
        const F slope = cosTurns<B>(radiansToTurnsTowardZero<B>(phase)) * (F(r.amplitude) * g);
        sx = B::madd(slope, F(r.dirX), sx);
        sz = B::madd(slope, F(r.dirZ), sz);
    }
    w.N = normalized<B>(Vec3<B>{n.x - sx, n.y, n.z - sz});
    return w;
}

}  // namespace ZP_KERNEL_NAMESPACE
