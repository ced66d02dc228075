#pragma once

// The valley's smooth shape before any relief: the winding centre line, the bank with its wall,
// the shelf and the sea floor on the +x side, the low plain on the −x side, the tube of open
// space round the flight path, and the relief amplitude, detail depth and sand mask that the
// distance fields build on.

#include "kernel/math/batch_math.h"
#include "kernel/math/turn_functions.h"
#include "kernel/terrain/valley_centre.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
struct ValleyTerms {
    typename B::F dx;     // offset from the valley's centre line
    typename B::F m;      // wall steepness, 0.35 to 1.5
    typename B::F base;   // distance to the smooth bank, shelf and sea floor, tube carved out
    typename B::F A;      // relief amplitude
    typename B::F D;      // rock detail depth
    typename B::F sand;   // sand mask, 0 to 1
};

// min(a, b) less the blend of radius 1.
template <class B>
ZP_FORCE_INLINE typename B::F smoothMinRadius1(typename B::F a, typename B::F b) {
    using F = typename B::F;
    const F h = B::max(F(1.0f) - B::abs(a - b), F(0.0f));
    return B::min(a, b) - (h * h) * F(0.25f);
}

template <class B>
ZP_FORCE_INLINE typename B::F smoothMinRadius15(typename B::F a, typename B::F b) {
    using F = typename B::F;
    const F h = B::max(F(1.5f) - B::abs(a - b), F(0.0f)) * F(0.6666667f);
    return B::min(a, b) - ((h * h) * F(1.5f)) * F(0.25f);
}

template <class B>
ZP_FORCE_INLINE typename B::F smoothMaxRadius2(typename B::F a, typename B::F b) {
    using F = typename B::F;
    const F h = B::max(F(2.0f) - B::abs(a - b), F(0.0f)) * F(0.5f);
    return B::madd((h * h) * F(2.0f), F(0.25f), B::max(a, b));
}

// Steps that only lanes of the mask need are skipped when none of them does; every lane that is
// computed gets the value its own point gives.
template <class B>
ZP_FORCE_INLINE ValleyTerms<B> valleyTerms(const Vec3<B>& p, typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    const F zero(0.0f);
    ValleyTerms<B> v;
    v.dx = valleyCentreOffset<B>(p.x, p.z);
    v.m = valleyWallSteepness<B>(p.z);
    const F e7 = v.dx - F(7.0f);
    const F c = clampTo<B>(e7, 0.0f, 16.0f);
    const F Ls = smoothstep<B>((F(-9.0f) - v.dx) * F(0.04f));

    // Bank: the floor at 1.75, the parabolic wall beyond dx = 7, the plain beyond dx = −9.
    const F drop = B::madd(B::madd(c * c, F(0.03125f), B::max(e7 - F(16.0f), zero)), v.m, Ls * F(2.55f));
    const F g = F(1.75f) - drop;
    F N = (p.y - F(1.75f)) + drop;
    const F q = (c * F(0.0625f)) * v.m;
    const M sloped = q > zero;
    if (B::any(mask & sloped)) N = B::select(sloped, N * (F(1.0f) / B::sqrt(B::madd(q, q, F(1.0f)))), N);

    // Shelf at the wall's foot, only beyond the valley's edge.
    const M beyondEdge = v.dx > F(7.0f);
    F hs(-100000.0f);
    if (B::any(mask & beyondEdge)) {
        const F u = F(3.5f) / v.m;
        const F s = B::select(u < F(8.0f), B::sqrt(u * F(32.0f)), u + F(8.0f));
        const F w = v.dx - (s + F(7.0f));
        const F a = smoothstep<B>((w + F(2.0f)) * F(0.5f)) *
                    B::madd(v.m - F(0.25f), smoothstep<B>((w - F(8.88f)) * F(0.5f)), F(0.25f));
        const F shelf = B::madd(B::max(w - F(10.88f), zero), -v.m,
                                B::madd(clampTo<B>(w, 0.0f, 10.88f), F(-0.25f), F(-1.75f)));
        const F toShelf = (F(1.0f) / B::sqrt(B::madd(a, a, F(1.0f)))) * (p.y - shelf);
        N = B::select(beyondEdge, smoothMinRadius1<B>(N, toShelf), N);
        hs = B::select(beyondEdge, shelf, hs);
    }

    const F hf = B::madd(B::max(e7, zero), F(-0.03f), F(-5.45f));
    N = smoothMinRadius15<B>(N, p.y - hf);

    // Tube round the flight path, whose axis rises and falls as 0.75·cos(0.1·z).
    const F Fy = B::madd(B::madd(cosTurns<B>(p.z * F(0.015915494f)), F(-0.75f), p.y), F(0.79f), F(-2.75f));
    const F L = B::sqrt(B::madd(Fy, Fy, v.dx * v.dx));
    const F r = B::madd(B::max(B::abs(v.dx), B::abs(Fy)) - L, F(0.05f), L);
    v.base = smoothMaxRadius2<B>(N, F(5.58f) - r);

    const F Lw = B::madd(Ls, F(-0.65f), F(1.0f));
    v.A = F(6.604316f) * Lw;
    v.D = Lw * F(1.11f);
    const F Hs = B::max(B::max(g, hs), hf) + F(1.95f);
    // Grouped as ss(a)·((1 − ss(b))·ss(c)) in every variant of the field.
    const F sand = smoothstep<B>((Hs + F(3.2f)) * F(0.7142857f)) *
                   ((F(1.0f) - smoothstep<B>((Hs - F(0.2f)) * F(0.5f))) * smoothstep<B>(e7 * F(0.25f)));
    v.sand = B::select(beyondEdge, sand, zero);
    return v;
}

}  // namespace ZP_KERNEL_NAMESPACE
