#pragma once

// Sine and cosine of an angle in radians for the flight camera and the sun, one uniform value at
// a time. Cody–Waite reduction by multiples of π/2, then the single-precision Cephes polynomials,
// the quadrant choosing sine or cosine and the sign. Every multiply-add goes through the
// backend, so builds that fuse them fuse these too.

#include <cstdint>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

struct SineCosine {
    float sin, cos;
};

template <class B>
inline SineCosine cameraSineCosine(float x) {
    // Quadrant: x × 2/π rounded to the nearest integer, ties to even (the processor's conversion).
    const int32_t quadrant = B::roundToInt(x * 0.63661975f);
    const float q = static_cast<float>(quadrant);
    // π/2 in three parts; the first has few enough bits that q × 1.5703125 is exact.
    float r = B::madd(q, -1.5703125f, x);
    r = B::madd(q, -0.00048446655f, r);
    r = B::madd(q, 6.3975784e-7f, r);
    // Keeps the polynomials finite for huge angles. The bound is the first operand, so a NaN
    // angle stays NaN (the x86 minimum and maximum return their second operand for NaN).
    r = B::min(2.0f, B::max(-2.0f, r));

    const float z = r * r;
    float s = B::madd(-1.9515295891e-4f, z, 8.3321608736e-3f);
    s = B::madd(s, z, -1.6666654611e-1f);
    s = B::madd(s * z, r, r);
    float c = B::madd(2.443315711809948e-5f, z, -1.388731625493765e-3f);
    c = B::madd(c, z, 4.166664568298827e-2f);
    c = B::madd(z, -0.5f, (c * z) * z);
    c = c + 1.0f;

    const bool odd = (quadrant & 1) != 0;
    float sinValue = odd ? c : s;
    float cosValue = odd ? s : c;
    if (quadrant & 2) sinValue = -sinValue;             // quadrants 2 and 3
    if ((quadrant + 1) & 2) cosValue = -cosValue;       // quadrants 1 and 2
    return {sinValue, cosValue};
}

}  // namespace ZP_KERNEL_NAMESPACE
