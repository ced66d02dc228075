#pragma once

// The vector builds' own exponential, logarithm and power, written once over a batch type B:
// argument reduction, a polynomial and the exponent bits. Every multiply-add is B::madd and every
// exact product comes from exact_product.h, so a backend that fuses multiply-adds gets fused
// routines and the unfused builds get the same steps rounded twice. The fused builds' power rule
// (per half: in place, or the whole half to powf) is at the end; the C-style powf of the unfused
// builds is in vector_powf.h.

#include "kernel/math/batch_math.h"
#include "kernel/math/exact_product.h"

namespace ZP_KERNEL_NAMESPACE {

// How e^x treats results beyond the normal floats.
enum class ExpRange {
    kNormal,  // n above 127 gives +∞, n at or below −127 gives 0 (the fused builds' in-place exp)
    kFull,    // as the C expf: subnormal results, and finite results up to the largest float
};

// ln 2 as 0.693359375 (exact in products with whole numbers of up to 15 bits) minus a small part.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = 2.12194440e-4f;

// A value carried as the unevaluated sum hi + lo, lo below an ulp of hi or so.
template <class B>
struct TwoPart {
    typename B::F hi, lo;
};

// 2^n for whole n in [−126, 127], built in the exponent field: (n + 127) · 2^23 is a whole number
// below 2^31, so its conversion gives the bits exactly.
template <class B>
inline typename B::F twoToThe(typename B::F n) {
    using F = typename B::F;
    return B::fromBits(B::truncToInt(B::madd(n, F(0x1p23f), F(127.0f * 0x1p23f))));
}

// e^(x + lo), lo a small correction to x (or none): n = x·log2 e rounded to the nearest whole
// number, r = x − n·ln 2 + lo, a degree-6 polynomial in r, scaled by 2^n. NaN stays NaN.
template <class B, ExpRange kRange, bool kTwoPart>
inline typename B::F expReduced(typename B::F x, typename B::F lo) {
    using F = typename B::F;
    // Beyond [−110, 89] the result is 0 or +∞ whatever the reduction does (NaN comes back below),
    // and a correction there (NaN from an infinite product, say) is dropped.
    const F xc = clampTo<B>(x, -110.0f, 89.0f);
    // Adding and taking away 1.5 · 2^23 rounds to a whole number.
    const F n = B::madd(xc, F(1.44269504f), F(0x1.8p23f)) - F(0x1.8p23f);
    F r = B::madd(n, F(-kLn2High), xc);
    r = B::madd(n, F(kLn2Low), r);
    if constexpr (kTwoPart) r = r + B::select(xc == x, lo, F(0.0f));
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

template <class B, ExpRange kRange = ExpRange::kNormal>
inline typename B::F inlineExp(typename B::F x) {
    return expReduced<B, kRange, false>(x, typename B::F(0.0f));
}

// ln x = k·ln 2 + f − z/2 + tail for positive x: the mantissa m in [√½, √2), f = m − 1 (exact),
// z = f · f rounded, and tail = f³ · P(f) from a degree-8 polynomial. Subnormals are scaled first.
template <class B>
struct LogReduction {
    typename B::F k, f, z, tail;
};

template <class B>
inline LogReduction<B> reduceLog(typename B::F x) {
    using F = typename B::F;
    using I = typename B::I;
    const auto tiny = x < F(1.17549435e-38f);
    const F xs = B::select(tiny, x * F(0x1p23f), x);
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
    return {k, m, z, (p * m) * z};
}

// ±0 gives −∞, +∞ gives +∞, negative numbers and NaN give NaN.
template <class B>
inline typename B::F logSpecialCases(typename B::F x, typename B::F l) {
    using F = typename B::F;
    l = B::select(x == F(0.0f), F(-__builtin_inff()), l);
    l = B::select(x == F(__builtin_inff()), x, l);
    return B::select(!(x >= F(0.0f)), F(__builtin_nanf("")), l);
}

// ln x rounded to float, within an ulp.
template <class B>
inline typename B::F inlineLog(typename B::F x) {
    using F = typename B::F;
    const LogReduction<B> r = reduceLog<B>(x);
    F y = B::madd(r.k, F(-kLn2Low), r.tail);
    y = B::madd(r.z, F(-0.5f), y);
    return logSpecialCases<B>(x, B::madd(r.k, F(kLn2High), r.f + y));
}

// ln x as hi + lo, some 2^-32 of ln x or better, for the power: the large terms k·ln 2 (high
// part), f and −z/2 are summed with their rounding errors kept, which go into lo with the small
// terms. For x of 0, +∞ or outside the domain, hi is ln x and lo is 0.
template <class B>
inline TwoPart<B> inlineLogTwoPart(typename B::F x) {
    using F = typename B::F;
    const LogReduction<B> r = reduceLog<B>(x);
    const F h = r.z * F(-0.5f);
    const F hError = productRemainder<B>(r.f, r.f, r.z) * F(-0.5f);  // −(f² − z)/2, exact
    // Each sum's larger term comes first (|f| ≥ z/2; |k·ln 2| > |f − z/2| unless k is 0), so its
    // rounding error is exact.
    const F s1 = r.f + h;
    const F e1 = h - (s1 - r.f);
    const F kl = r.k * F(kLn2High);
    const F s2 = kl + s1;
    const F e2 = s1 - (s2 - kl);
    const F small = B::madd(r.k, F(-kLn2Low), r.tail) + (hError + (e1 + e2));
    // Renormalised, so that lo lies within half an ulp of hi.
    const F hi = s2 + small;
    const F lo = small - (hi - s2);
    const auto regular = (x > F(0.0f)) & (x < F(__builtin_inff()));
    return {logSpecialCases<B>(x, hi), B::select(regular, lo, F(0.0f))};
}

// e^(y · ln x) for x positive (or +0, +∞), with y · ln x formed from the two-part logarithm and
// kept in two parts: its rounding, scaled by |y · ln x|, would otherwise cost several ulps.
template <class B, ExpRange kRange>
inline typename B::F expOfProductWithLog(typename B::F x, typename B::F y) {
    using F = typename B::F;
    const TwoPart<B> l = inlineLogTwoPart<B>(x);
    const F hi = y * l.hi;
    const F lo = B::madd(y, l.lo, productRemainder<B>(y, l.hi, hi));
    return expReduced<B, kRange, true>(hi, lo);
}

// x^y for bases that are +0 or positive and finite: e^(y·ln x), and 0 for a +0 base.
template <class B>
inline typename B::F inlinePowPositive(typename B::F x, typename B::F y) {
    using F = typename B::F;
    return B::select(x == F(0.0f), F(0.0f), expOfProductWithLog<B, ExpRange::kNormal>(x, y));
}

// x^y in the fused builds, per half of the batch: a half whose bases are all +0 or positive and
// finite takes the inline e^(y·ln x); any other half goes whole to powf, by the backend's test of
// a half (halfIsPositiveFinite) and its powf of a half (powfHalf).
template <class B>
inline typename B::F powPerHalf(typename B::F x, typename B::F y) {
    typename B::F r = inlinePowPositive<B>(x, y);
    for (int k = 0; k < 2; ++k)
        if (!B::halfIsPositiveFinite(x.h[k])) r.h[k] = B::powfHalf(x.h[k], y.h[k]);
    return r;
}

}  // namespace ZP_KERNEL_NAMESPACE
