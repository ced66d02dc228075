#pragma once

// Small helpers that the kernel functions share, written once over a batch backend B.

#include "kernel/math/force_inline.h"
#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

// Whether backend B converts unsigned 32-bit words to float in one instruction (its trait
// kDirectUnsignedConversion; false where it has none).
template <class B>
constexpr bool hasDirectUnsignedConversion() {
    if constexpr (requires { B::kDirectUnsignedConversion; }) return B::kDirectUnsignedConversion;
    else return false;
}

template <class B>
struct Vec3 {
    typename B::F x, y, z;
};

// x clamped to [0, 1]; NaN gives 0 (the maximum takes its second operand).
template <class B, class T>
inline T saturate(T x) {
    return B::min(B::max(x, T(0.0f)), T(1.0f));
}

// x clamped to [lo, hi]; NaN gives lo.
template <class B, class T>
inline T clampTo(T x, float lo, float hi) {
    return B::min(B::max(x, T(lo)), T(hi));
}

// s² × (3 − 2s) with s = x clamped to [0, 1].
template <class B, class T>
inline T smoothstep(T x) {
    const T s = saturate<B>(x);
    return (s * s) * (T(3.0f) - (s + s));
}

template <class B, class T>
inline T fract(T x) {
    return x - B::floor(x);
}

// Powers are repeated products: x⁴ = (x²)².
template <class B, class T>
inline T fourthPower(T x) {
    const T x2 = x * x;
    return x2 * x2;
}

}  // namespace ZP_KERNEL_NAMESPACE
