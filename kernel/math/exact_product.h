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

// The exact remainder a × k − p, where p is a × k rounded to float.
template <class B>
inline typename B::F productRemainder(typename B::F a, const SplitConstant& k, typename B::F p) {
    using F = typename B::F;
    if constexpr (B::kFusedMultiplyAdd) {
        return B::fusedMultiplyAdd(a, F(k.value), -p);
    } else {
        const F t = a * F(4097.0f);
        const F aHi = t - (t - a);
        const F aLo = a - aHi;
        const F kHi(k.hi), kLo(k.lo);
        return aLo * kLo - (((p - aHi * kHi) - aLo * kHi) - aHi * kLo);
    }
}

// The exact remainder a × b − p, where p is a × b rounded to float (for products that neither
// overflow nor fall below the normal floats, and factors below 2^115 in size).
template <class B>
inline typename B::F productRemainder(typename B::F a, typename B::F b, typename B::F p) {
    using F = typename B::F;
    if constexpr (B::kFusedMultiplyAdd) {
        return B::fusedMultiplyAdd(a, b, -p);
    } else {
        const F ta = a * F(4097.0f), tb = b * F(4097.0f);
        const F aHi = ta - (ta - a), bHi = tb - (tb - b);
        const F aLo = a - aHi, bLo = b - bHi;
        return aLo * bLo - (((p - aHi * bHi) - aLo * bHi) - aHi * bLo);
    }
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
