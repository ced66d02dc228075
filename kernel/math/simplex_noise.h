#pragma once

// 2-D simplex noise whose lattice gradients come from a hash of the lattice point through
// sinRadians. The hash magnifies one unit in the last place, so d and the sine are formed with
// the exact roundings below.

#include "kernel/math/batch_math.h"
#include "kernel/math/radian_sine.h"

namespace ZP_KERNEL_NAMESPACE {

// 2 × fract(sinRadians(d) × 43758.547) − 1 with d = L.y × ky + round(L.x × kx), rounded once.
template <class B>
inline typename B::F latticeGradientComponent(typename B::F lx, typename B::F ly, float kx,
                                              const SplitConstant& ky) {
    using F = typename B::F;
    const F d = exactMultiplyAdd<B>(ly, ky, lx * F(kx));
    return F(2.0f) * fract<B>(sinRadians<B>(d) * F(43758.547f)) - F(1.0f);
}

// One corner's contribution r⁴ × (G · d), r⁴ formed as (r²)².
template <class B>
inline typename B::F simplexCorner(typename B::F dx, typename B::F dy, typename B::F lx, typename B::F ly) {
    using F = typename B::F;
    const F r = B::max(F(0.5f) - (dx * dx + dy * dy), F(0.0f));
    const F r2 = r * r;
    const F gx = latticeGradientComponent<B>(lx, ly, 127.1f, kGradientKy1);
    const F gy = latticeGradientComponent<B>(lx, ly, 269.5f, kGradientKy2);
    return (r2 * r2) * (gx * dx + gy * dy);
}

template <class B>
inline typename B::F simplexNoise(typename B::F x, typename B::F y) {
    using F = typename B::F;
    const F s = (x + y) * F(0.36602542f);
    const F ix = B::floor(x + s), iy = B::floor(y + s);
    const F t = (ix + iy) * F(0.21132487f);
    const F ax = (x - ix) + t, ay = (y - iy) + t;
    // Middle corner: (0, 1) when a.x < a.y, else (1, 0); a tie takes (1, 0).
    const auto upper = ax < ay;
    const F ox = B::select(upper, F(0.0f), F(1.0f));
    const F oy = B::select(upper, F(1.0f), F(0.0f));
    const F bx = (ax - ox) + F(0.21132487f), by = (ay - oy) + F(0.21132487f);
    const F cx = (ax - F(1.0f)) + F(0.42264974f), cy = (ay - F(1.0f)) + F(0.42264974f);

    const F na = simplexCorner<B>(ax, ay, ix, iy);
    const F nb = simplexCorner<B>(bx, by, ix + ox, iy + oy);
    const F nc = simplexCorner<B>(cx, cy, ix + F(1.0f), iy + F(1.0f));
    return (F(70.0f) * na + F(70.0f) * nb) + F(70.0f) * nc;
}

}  // namespace ZP_KERNEL_NAMESPACE
