#pragma once

// Sine of an angle in radians, for the noise hash and the star twinkle. The product with 1/2π
// is rounded toward zero, so that the hash values do not depend on the rounding of one product.

#include "kernel/math/exact_product.h"
#include "kernel/math/force_inline.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
ZP_FORCE_INLINE typename B::F sinRadians(typename B::F x) {
    using F = typename B::F;
    using I = typename B::I;
    F hi = x * F(kInverseTwoPi.value);
    const F lo = productRemainder<B>(x, kInverseTwoPi, hi);
    // Rounded away from zero: step back to the neighbouring float toward zero.
    hi = B::select(lo * hi < F(0.0f), B::fromBits(B::bits(hi) - I(1u)), hi);

    F f = hi - ((hi + F(12582912.0f)) - F(12582912.0f));  // less the nearest whole turn
    const F folded = B::select(f < F(0.0f), F(-0.5f), F(0.5f)) - f;
    f = B::select(B::abs(f) > F(0.25f), folded, f);

    const F u = f * F(6.2831855f);
    const F u2 = u * u;
    F p = B::madd(u2, F(-2.5052108e-08f), F(2.7557319e-06f));
    p = B::madd(p, u2, F(-0.0001984127f));
    p = B::madd(p, u2, F(0.008333334f));
    p = B::madd(p, u2, F(-0.16666667f));
    return B::madd(u2 * u, p, u);
}

}  // namespace ZP_KERNEL_NAMESPACE
