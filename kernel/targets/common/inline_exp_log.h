#pragma once

// The vector builds' own exponential and logarithm, written over a fused backend B: argument
// reduction, a polynomial and the exponent bits, with every multiply-add fused. The power rule
// of the builds (per half: in place, or the whole half to powf) is the backend's.

#include "kernel/batch_math.h"

namespace ZP_KERNEL_NAMESPACE {

// e^x: n = ⌊x·log2 e + ½⌋, r = x − n·ln 2 (ln 2 in two parts), a degree-6 polynomial in r, scaled
// by 2^n in the exponent bits. n above 127 gives +∞, n at or below −127 gives 0, NaN stays NaN.
template <class B>
inline typename B::F inlineExp(typename B::F x) {
    using F = typename B::F;
    using I = typename B::I;
    const F n = B::floor(B::fusedMultiplyAdd(x, F(1.44269504f), F(0.5f)));
    F r = B::fusedMultiplyAdd(n, F(-0.693359375f), x);
    r = B::fusedMultiplyAdd(n, F(2.12194440e-4f), r);
    const F z = r * r;
    F y = B::fusedMultiplyAdd(F(1.9875691500e-4f), r, F(1.3981999507e-3f));
    y = B::fusedMultiplyAdd(y, r, F(8.3334519073e-3f));
    y = B::fusedMultiplyAdd(y, r, F(4.1665795894e-2f));
    y = B::fusedMultiplyAdd(y, r, F(1.6666665459e-1f));
    y = B::fusedMultiplyAdd(y, r, F(5.0000001201e-1f));
    y = B::fusedMultiplyAdd(y, z, r) + F(1.0f);
    // 2^n for n in [−126, 127]; the clamp keeps the exponent field valid where n is out of range.
    const F nc = clampTo<B>(n, -126.0f, 127.0f);
    const F scale = B::fromBits((B::truncToInt(nc) + I(127u)) << 23);
    F e = y * scale;
    e = B::select(n > F(127.0f), F(__builtin_inff()), e);
    e = B::select(n <= F(-127.0f), F(0.0f), e);
    return B::select(x != x, x, e);
}

// ln x: the mantissa m in [√½, √2) and the exponent k, then a degree-8 polynomial in m − 1.
// +0 gives −∞, +∞ gives +∞, negative numbers and NaN give NaN; subnormals are scaled first.
template <class B>
inline typename B::F inlineLog(typename B::F x) {
    using F = typename B::F;
    using I = typename B::I;
    const auto tiny = x < F(1.17549435e-38f);
    const F xs = B::select(tiny, x * F(8388608.0f), x);
    const I u = B::bits(xs);
    F k = B::toFloat(u >> 23) - B::select(tiny, F(149.0f), F(126.0f));
    F m = B::fromBits((u & I(0x007FFFFFu)) | I(0x3F000000u));  // in [0.5, 1)
    const auto low = m < F(0.707106781f);
    k = B::select(low, k - F(1.0f), k);
    m = B::select(low, (m + m) - F(1.0f), m - F(1.0f));
    const F z = m * m;
    F p = B::fusedMultiplyAdd(F(7.0376836292e-2f), m, F(-1.1514610310e-1f));
    p = B::fusedMultiplyAdd(p, m, F(1.1676998740e-1f));
    p = B::fusedMultiplyAdd(p, m, F(-1.2420140846e-1f));
    p = B::fusedMultiplyAdd(p, m, F(1.4249322787e-1f));
    p = B::fusedMultiplyAdd(p, m, F(-1.6668057665e-1f));
    p = B::fusedMultiplyAdd(p, m, F(2.0000714765e-1f));
    p = B::fusedMultiplyAdd(p, m, F(-2.4999993993e-1f));
    p = B::fusedMultiplyAdd(p, m, F(3.3333331174e-1f));
    F y = (p * m) * z;
    y = B::fusedMultiplyAdd(k, F(-2.12194440e-4f), y);
    y = B::fusedMultiplyAdd(z, F(-0.5f), y);
    F l = B::fusedMultiplyAdd(k, F(0.693359375f), m + y);
    l = B::select(x == F(0.0f), F(-__builtin_inff()), l);
    l = B::select(x == F(__builtin_inff()), x, l);
    return B::select(!(x >= F(0.0f)), F(__builtin_nanf("")), l);
}

// x^y for bases that are +0 or positive and finite: e^(y·ln x), and 0 for a +0 base.
template <class B>
inline typename B::F inlinePowPositive(typename B::F x, typename B::F y) {
    using F = typename B::F;
    return B::select(x == F(0.0f), F(0.0f), inlineExp<B>(y * inlineLog<B>(x)));
}

}  // namespace ZP_KERNEL_NAMESPACE
