#pragma once

// The kernel's own sine and cosine of an angle in turns (one turn = 2π radians) and the ocean
// wave profile. The coefficients and the order of operations are part of the picture.

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

// An angle in turns less its nearest whole turn (ties to even, for |x| < 2^22), with its powers.
template <class B>
struct ReducedTurn {
    typename B::F r, r2, r4;
};

template <class B>
inline ReducedTurn<B> reduceTurns(typename B::F x) {
    using F = typename B::F;
    const F k = (x + F(12582912.0f)) + F(-12582912.0f);  // 1.5 × 2^23 pushes the fraction out
    ReducedTurn<B> t;
    t.r = x - k;
    t.r2 = t.r * t.r;
    t.r4 = t.r2 * t.r2;
    return t;
}

// sin(2πr), an odd polynomial of degree 11 evaluated in three pairs.
template <class B>
inline typename B::F sinReduced(const ReducedTurn<B>& t) {
    using F = typename B::F;
    const F a = B::madd(t.r2, F(-41.341423f), F(6.2831826f));
    const F b = B::madd(t.r2, F(-76.5801f), F(81.59618f));
    const F c = B::madd(t.r2, F(-12.271256f), F(41.20539f));
    F u = B::madd(c, t.r4, b);
    u = B::madd(u, t.r4, a);
    return u * t.r;
}

// cos(2πr), an even polynomial of degree 10 in the same form.
template <class B>
inline typename B::F cosReduced(const ReducedTurn<B>& t) {
    using F = typename B::F;
    const F a = B::madd(t.r2, F(-19.738983f), F(0.9999992f));
    const F b = B::madd(t.r2, F(-85.2724f), F(64.92873f));
    const F c = B::madd(t.r2, F(-21.07678f), F(58.794037f));
    const F u = B::madd(c, t.r4, b);
    return B::madd(u, t.r4, a);
}

template <class B>
inline typename B::F sinTurns(typename B::F x) {
    return sinReduced<B>(reduceTurns<B>(x));
}

template <class B>
inline typename B::F cosTurns(typename B::F x) {
    return cosReduced<B>(reduceTurns<B>(x));
}

// exp(s − 1) for s in [−1, 1], a polynomial of degree 6.
template <class B>
inline typename B::F waveExp(typename B::F s) {
    using F = typename B::F;
    const F s2 = s * s;
    const F s4 = s2 * s2;
    const F p = B::madd(s, F(0.36788526f), F(0.36788028f));
    const F q = B::madd(s, F(0.061257605f), F(0.18392399f));
    const F low = B::madd(q, s2, p);
    const F m = B::madd(s, F(0.003187773f), F(0.015366856f));
    const F high = B::madd(s2, F(0.0004952014f), m);
    return B::madd(high, s4, low);
}

}  // namespace ZP_KERNEL_NAMESPACE
