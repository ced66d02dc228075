#pragma once

// The valley's winding centre line x = 8·sin(0.075·z) and its wall steepness along z, which the
// distance fields and the material colour both follow.

#include "kernel/math/batch_math.h"
#include "kernel/math/turn_functions.h"

namespace ZP_KERNEL_NAMESPACE {

// Lateral offset of (x, z) from the centre line; 0.011936621 is 0.075 / 2π.
template <class B>
inline typename B::F valleyCentreOffset(typename B::F x, typename B::F z) {
    using F = typename B::F;
    return B::madd(F(-8.0f), sinTurns<B>(z * F(0.011936621f)), x);
}

// The wall steepness: 0.35 to 1.5 and back with a period of 900 units of z.
template <class B>
inline typename B::F valleyWallSteepness(typename B::F z) {
    using F = typename B::F;
    const F c = cosTurns<B>(z * F(0.0011111111f));
    return B::madd(B::madd(F(-0.5f), c, F(0.5f)), F(1.15f), F(0.35f));
}

}  // namespace ZP_KERNEL_NAMESPACE
