#pragma once

// The vector builds' own exponential and logarithm, written once over a batch type B: argument
// reduction, a polynomial and the exponent bits. Every multiply-add is B::madd, so a backend
// that fuses them gets fused routines and the unfused builds get the same steps rounded twice.
// The power rule of the fused builds (per half: in place, or the whole half to powf) is the
// backend's; the C-style powf of the unfused builds is in vector_powf.h.

#include "kernel/batch_math.h"

namespace ZP_KERNEL_NAMESPACE {

// How e^x treats results beyond the normal floats.
enum class ExpRange {
    kNormal,  // n above 127 gives +∞, n at or below −127 gives 0 (the fused builds' in-place exp)
    kFull,    // as the C expf: subnormal results, and finite results up to the largest float
};

// 2^n for whole n in [−126, 127], built in the exponent field: (n + 127) · 2^23 is a whole number
// below 2^31, so its conversion gives the bits exactly.
template <class B>
inline typename B::F twoToThe(typename B::F n) {
    using F = typename B::F;
    return B::fromBits(B::truncToInt(B::madd(n, F(0x1p23f), F(127.0f * 0x1p23f))));
}

// e^x: n = x·log2 e rounded to the nearest whole number, r = x − n·ln 2 (ln 2 in two parts), a
// degree-6 polynomial in r, scaled by 2^n. NaN stays NaN.
template <class B, ExpRange kRange = ExpRange::kNormal>
inline typename B::F inlineExp(typename B::F x) {
    using F = typename B::F;
    // Beyond [−110, 89] the result is 0 or +∞ whatever the reduction does (NaN comes back below).
    const F xc = clampTo<B>(x, -110.0f, 89.0f);
    // Adding and taking away 1.5 · 2^23 rounds to a whole number.
    const F n = B::madd(xc, F(1.44269504f), F(0x1.8p23f)) - F(0x1.8p23f);
    F r = B::madd(n, F(-0.693359375f), xc);
    r = B::madd(n, F(2.12194440e-4f), r);
    const F z = r * r;
    F y = B::madd(F(1.9875691500e-4f), r, F(1.3981999507e-3f));
    y = B::madd(y, r, F(8.3334519073e-3f));
    y = B::madd(y, r, F(4.1665795894e-2f));
    y = B::madd(y, r, F(1.6666665459e-1f));
    y = B::madd(y, r, F(5.0000001201e-1f));
    y = B::madd(y, z, r) + F(1.0f);
    F e;
    if constexpr (kRange == ExpRange::kNormal) {
        e = y * twoToThe<B>(clampTo<B>(n, -126.0f, 127.0f));
        e = B::select(n > F(127.0f), F(__builtin_inff()), e);
        e = B::select(n <= F(-127.0f), F(0.0f), e);
    } else {
        // n in [−159, 128] as two factors: y · 2^n1 is exact (y ≥ ½ and n1 ≥ −125 keep it normal),
        // so the product with 2^n2 is the one rounding, into the subnormals or to +∞.
        const F n1 = clampTo<B>(n, -125.0f, 127.0f);
        e = (y * twoToThe<B>(n1)) * twoToThe<B>(n - n1);
    }
    return B::select(x != x, x, e);
}

// ln x: the mantissa m in [√½, √2) and the exponent k, then a degree-8 polynomial in m − 1.
// ±0 gives −∞, +∞ gives +∞, negative numbers and NaN give NaN; subnormals are scaled first.
template <class B>
inline typename B::F inlineLog(typename B::F x) {
    using F = typename B::F;
    using I = typename B::I;
    const auto tiny = x < F(1.17549435e-38f);
    const F xs = B::select(tiny, x * F(8388608.0f), x);
    const I u = B::bits(xs);
    // The exponent field as a whole number times 2^23 converts exactly.
    F k = B::toFloat(u & I(0x7F800000u)) * F(0x1p-23f) - B::select(tiny, F(149.0f), F(126.0f));
    F m = B::fromBits((u & I(0x007FFFFFu)) | I(0x3F000000u));  // in [0.5, 1)
    const auto low = m < F(0.707106781f);
    k = B::select(low, k - F(1.0f), k);
    m = B::select(low, (m + m) - F(1.0f), m - F(1.0f));
    const F z = m * m;
    F p = B::madd(F(7.0376836292e-2f), m, F(-1.1514610310e-1f));
    p = B::madd(p, m, F(1.1676998740e-1f));
    p = B::madd(p, m, F(-1.2420140846e-1f));
    p = B::madd(p, m, F(1.4249322787e-1f));
    p = B::madd(p, m, F(-1.6668057665e-1f));
    p = B::madd(p, m, F(2.0000714765e-1f));
    p = B::madd(p, m, F(-2.4999993993e-1f));
    p = B::madd(p, m, F(3.3333331174e-1f));
    F y = (p * m) * z;
    y = B::madd(k, F(-2.12194440e-4f), y);
    y = B::madd(z, F(-0.5f), y);
    F l = B::madd(k, F(0.693359375f), m + y);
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
