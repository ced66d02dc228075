#pragma once

// Products that the noise hashes and the power need without intermediate rounding. A backend that
// fuses multiply-adds forms them with one fused operation; the others split the factors (Dekker)
// so that every partial product is exact.

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

// A constant factor and its split into two parts of at most 12 significant bits each.
struct SplitConstant {
    float value, hi, lo;
};

constexpr SplitConstant kInverseTwoPi{0.15915494f, 0.15917969f, -2.4750829e-05f};
constexpr SplitConstant kGradientKy1{311.7f, 311.75f, -0.049987793f};
constexpr SplitConstant kGradientKy2{183.3f, 183.3125f, -0.012496948f};

// A factor as the sum of two parts of at most 12 significant bits each, whose products are exact.
template <class B>
struct SplitFactor {
    typename B::F hi, lo;
};

template <class B>
inline SplitFactor<B> splitFactor(typename B::F a) {
    const typename B::F t = a * typename B::F(4097.0f);
    const typename B::F hi = t - (t - a);
    return {hi, a - hi};
}

// a × b − p from the split factors, exactly (Dekker): p less the partial products, largest first.
template <class B>
inline typename B::F dekkerRemainder(const SplitFactor<B>& a, const SplitFactor<B>& b, typename B::F p) {
    return a.lo * b.lo - (((p - a.hi * b.hi) - a.lo * b.hi) - a.hi * b.lo);
}

// The exact remainder a × k − p, where p is a × k rounded to float.
template <class B>
inline typename B::F productRemainder(typename B::F a, const SplitConstant& k, typename B::F p) {
    using F = typename B::F;
    if constexpr (B::kFusedMultiplyAdd) return B::fusedMultiplyAdd(a, F(k.value), -p);
    else return dekkerRemainder<B>(splitFactor<B>(a), {F(k.hi), F(k.lo)}, p);
}

// The exact remainder a × b − p, where p is a × b rounded to float (for products that neither
// overflow nor fall below the normal floats, and factors below 2^115 in size).
template <class B>
inline typename B::F productRemainder(typename B::F a, typename B::F b, typename B::F p) {
    if constexpr (B::kFusedMultiplyAdd) return B::fusedMultiplyAdd(a, b, -p);
    else return dekkerRemainder<B>(splitFactor<B>(a), splitFactor<B>(b), p);
}

// a × k + c rounded once.
template <class B>
inline typename B::F exactMultiplyAdd(typename B::F a, const SplitConstant& k, typename B::F c) {
    using F = typename B::F;
    if constexpr (B::kFusedMultiplyAdd) {
        return B::fusedMultiplyAdd(a, F(k.value), c);
    } else {
        const F p = a * F(k.value);
        const F e = productRemainder<B>(a, k, p);
        // Compensated sum of p and c, then the two error terms folded in with one rounding.
        const F s = p + c;
        const F v = s - p;
        const F sumError = (p - (s - v)) + (c - v);
        return s + (sumError + e);
    }
}

}  // namespace ZP_KERNEL_NAMESPACE
