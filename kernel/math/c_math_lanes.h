#pragma once

// The C library's powf, expf and logf lane by lane over a whole batch: the reference build's math
// routines, and those of the vector builds' test-only instantiations whose frames must equal the
// reference build's bit for bit.

#include <cmath>

#include "kernel/kernel_namespace.h"
#include "kernel/math/masked_power.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
typename B::F powLaneByLane(typename B::F a, typename B::F b, typename B::M mask) {
    using F = typename B::F;
    return powInMask<B>(a, b, mask, [](F base, F exponent) {
        F r;
        for (int i = 0; i < B::kWidth; ++i) r[i] = ::powf(base[i], exponent[i]);
        return r;
    });
}

template <class B>
typename B::F expLaneByLane(typename B::F a) {
    typename B::F r;
    for (int i = 0; i < B::kWidth; ++i) r[i] = ::expf(a[i]);
    return r;
}

template <class B>
typename B::F logLaneByLane(typename B::F a) {
    typename B::F r;
    for (int i = 0; i < B::kWidth; ++i) r[i] = ::logf(a[i]);
    return r;
}

}  // namespace ZP_KERNEL_NAMESPACE

// The three routines as members of the backend named.
#define ZP_C_MATH_LANE_BY_LANE(Backend)                                                       \
    static F pow(F a, F b, M mask) { return powLaneByLane<Backend>(a, b, mask); }            \
    static F exp(F a) { return expLaneByLane<Backend>(a); }                                   \
    static F log(F a) { return logLaneByLane<Backend>(a); }
