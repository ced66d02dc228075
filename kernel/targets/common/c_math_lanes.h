#pragma once

// The C library's powf, expf and logf lane by lane over a whole batch: the math routines of the
// test-only instantiations whose frames must equal the reference build's bit for bit. Lanes
// outside a power's mask raise 1 to the power 1, as in the product routines.

#include <cmath>

#include "kernel/kernel_namespace.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
typename B::F powLaneByLane(typename B::F a, typename B::F b, typename B::M mask) {
    using F = typename B::F;
    a = B::select(mask, a, F(1.0f));
    b = B::select(mask, b, F(1.0f));
    F r;
    for (int i = 0; i < B::kWidth; ++i) r[i] = ::powf(a[i], b[i]);
    return r;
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

// The three routines as members of the backend named, for its test-only variant.
#define ZP_C_MATH_LANE_BY_LANE(Backend)                                                       \
    static F pow(F a, F b, M mask) { return powLaneByLane<Backend>(a, b, mask); }            \
    static F exp(F a) { return expLaneByLane<Backend>(a); }                                   \
    static F log(F a) { return logLaneByLane<Backend>(a); }
