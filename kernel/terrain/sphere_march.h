#pragma once

// The march of a batch of rays through a distance field, shared by the view rays of the pixel
// main and the water's reflected and refracted rays.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kHitEpsilon = 0.001f;
constexpr float kMarchStep = 0.7f;
constexpr int kBisectionSteps = 8;

template <class B>
struct RayMarch {
    typename B::F s;    // distance along the ray; of the hit where hit is set
    typename B::M hit;
};

// From the origin o along the unit direction u, the lanes of the mask step by 0.7 × the bound
// that field(p, 1, active) gives, for at most `steps` steps, until the bound drops below the
// pixel cone's radius at that distance plus 0.001 (a hit) or the distance passes farLimit (a
// miss). Where the last step went through the surface, eight halvings of that step (threshold 0)
// keep the last point outside.
template <class B, class Field>
inline RayMarch<B> marchRay(const FrameConstants& fc, const Vec3<B>& o, const Vec3<B>& u, int steps, float farLimit,
                            typename B::M mask, Field&& field) {
    using F = typename B::F;
    using M = typename B::M;
    const F cone(2.0f * fc.pixelCone);
    F s(0.0f), sPrev(0.0f);
    const M none = !B::allLanes();
    M active = mask, hit = none, inside = none;
    auto at = [&](const F& d) { return Vec3<B>{B::madd(u.x, d, o.x), B::madd(u.y, d, o.y), B::madd(u.z, d, o.z)}; };
    for (int i = 0; i < steps && B::any(active); ++i) {
        const F d = field(at(s), 1.0f, active);
        const M near = active & (d < B::madd(cone, s, F(kHitEpsilon)));
        hit = hit | near;
        inside = inside | (near & (d < F(0.0f)));
        active = active & !near;
        sPrev = B::select(active, s, sPrev);
        s = B::select(active, B::madd(d, F(kMarchStep), s), s);
        active = active & !(s > F(farLimit));  // left without a hit: a miss
    }
    if (B::any(inside)) {
        F lo = sPrev, hi = s;
        for (int i = 0; i < kBisectionSteps; ++i) {
            const F mid = (hi + lo) * F(0.5f);
            const M outside = field(at(mid), 0.0f, inside) > F(0.0f);
            lo = B::select(outside, mid, lo);
            hi = B::select(outside, hi, mid);
        }
        s = B::select(inside, lo, s);
    }
    return {s, hit};
}

}  // namespace ZP_KERNEL_NAMESPACE
