#pragma once

// The lane mask of a power. Every backend's pow takes the mask of its step, and the lanes outside
// it raise 1 to the power 1: nothing they hold reaches a power routine or decides which way a
// half goes.

#include "kernel/kernel_namespace.h"
#include "kernel/math/force_inline.h"

namespace ZP_KERNEL_NAMESPACE {

// a^b in the lanes of the mask, by raise(base, exponent), which takes every lane.
template <class B, class Raise>
ZP_FORCE_INLINE typename B::F powInMask(typename B::F a, typename B::F b, typename B::M mask, Raise raise) {
    using F = typename B::F;
    return raise(B::select(mask, a, F(1.0f)), B::select(mask, b, F(1.0f)));
}

}  // namespace ZP_KERNEL_NAMESPACE
