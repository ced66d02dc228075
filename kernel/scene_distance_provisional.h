#pragma once

// A stand-in for the valley's distance field: open space everywhere, so every primary ray
// misses and the picture shows the sky (and the haze band) along the flight path.

#include "kernel/batch_math.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
inline typename B::F provisionalSceneDistance(const Vec3<B>&, float, typename B::M) {
    return typename B::F(1.0e30f);
}

}  // namespace ZP_KERNEL_NAMESPACE
