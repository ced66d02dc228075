#pragma once

// The valley's signed distance field in its four forms:
//   sceneDistance        full field with rock detail, early-out lower bounds above a threshold;
//   surfaceDistance      full field with rock detail, no bounds;
//   sceneDistanceCoarse  no rock detail, early-out lower bounds;
//   surfaceDistanceCoarse no rock detail, no bounds.
// A bound is returned as soon as it exceeds the threshold (strictly). Every bound is at most the
// value the later steps would give: each relief octave lies in [−0.5, 0.5] and the detail sinks
// the surface by at most D. Lanes outside the mask return 0 (surfaceDistanceCoarse: a quiet NaN).

#include <limits>

#include "kernel/terrain/valley_terms.h"
#include "kernel/math/value_noise.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kReliefWeightTotal = 1.371489f;  // a little above the sum of |weights|
constexpr float kReliefWeightRatio = -0.27195f;
constexpr int kReliefOctaves = 5;

// The rock detail: two 3-D noises, one on a rotated and scaled lattice, sink the surface by
// between 0 and D.
template <class B>
inline typename B::F rockDetail(const Vec3<B>& p, typename B::F d, typename B::F D) {
    using F = typename B::F;
    const F qx = p.x * F(0.22727272f), qy = p.y * F(0.22727272f), qz = p.z * F(0.22727272f);
    const F X = B::madd(B::madd(qz, F(-0.6f), qy * F(-0.8f)), F(2.1f), F(3.7f));
    const F Y = B::madd(B::madd(qz, F(-0.48f), B::madd(qx, F(0.8f), qy * F(0.36f))), F(2.1f), F(3.7f));
    const F Z = B::madd(B::madd(qz, F(0.64f), B::madd(qy, F(-0.48f), qx * F(0.6f))), F(2.1f), F(3.7f));
    const F oa = F(1.0f) - B::abs(B::madd(valueNoise3<B>(X, Y, Z), F(2.0f), F(-1.0f)));
    const F ob = F(1.0f) - B::abs(B::madd(valueNoise3<B>(qx, qy, qz), F(2.0f), F(-1.0f)));
    const F sink = B::madd(oa * F(0.5f), oa, ob * ob) * F(0.6666667f);
    return B::madd(sink, -D, d);
}

// One body for the four forms. kDetail adds the rock detail (and takes D off every bound);
// kBounded makes the early exits.
template <class B, bool kDetail, bool kBounded>
inline typename B::F valleyDistance(const Vec3<B>& p, float threshold, typename B::M mask) {
    using F = typename B::F;
    using M = typename B::M;
    const ValleyTerms<B> v = valleyTerms<B>(p, mask);
    const F thr(threshold);
    F result(0.0f);
    M open = mask;  // lanes whose result is still to come

    auto leaveWith = [&](const F& bound) {
        const M leave = open & (bound > thr);
        result = B::select(leave, bound, result);
        open = open & !leave;
        return !B::any(open);
    };
    auto lessDepth = [&](const F& x) {
        if constexpr (kDetail) return x - v.D;
        else return x;
    };

    if constexpr (kBounded) {
        if (leaveWith(lessDepth(B::madd(v.A * F(0.5f), F(-kReliefWeightTotal), v.base)))) return result;
    }

    // Relief: five octaves of centred value noise on a rotating, growing lattice. Where sand
    // lies the relief fades to 0.3 of the first octave alone.
    F qx = B::madd(p.x, F(0.125f), F(0.5f)), qz = B::madd(p.z, F(0.125f), F(0.5f));
    float weight = 1.0f, rest = kReliefWeightTotal;
    F sum(0.0f), first(0.0f), d(0.0f);
    const F slack = (F(1.0f) - v.sand) * F(0.5f) * v.A;
    // Unrolled, so that the octave weights and the rest of their sum are constants.
#pragma GCC unroll 5
    for (int octave = 0; octave < kReliefOctaves; ++octave) {
        const F n = valueNoise2<B>(qx, qz) - F(0.5f);
        if (octave == 0) first = n;
        sum = B::madd(n, F(weight), sum);
        const F nx = B::madd(qz, F(-1.6382475f), qx * F(2.7153032f));
        qz = B::madd(qx, F(2.0462475f), qz * F(2.7153032f));
        qx = nx;
        d = B::madd(B::madd(B::madd(first, F(0.3f), -sum), v.sand, sum), v.A, v.base);
        rest = rest - B::abs(weight);
        weight = weight * kReliefWeightRatio;
        if constexpr (kBounded) {
            if (octave < kReliefOctaves - 1 && leaveWith(lessDepth(B::madd(slack, F(-rest), d)))) return result;
        }
    }

    if constexpr (kDetail) {
        // Far above the surface the detail counts as its full depth.
        const M near = open & !(d > v.D + F(0.6f));
        F full = d - v.D;
        if (B::any(near)) full = B::select(near, rockDetail<B>(p, d, v.D), full);
        return B::select(open, full, result);
    } else {
        return B::select(open, d, result);
    }
}

template <class B>
inline typename B::F sceneDistance(const Vec3<B>& p, float threshold, typename B::M mask) {
    return valleyDistance<B, true, true>(p, threshold, mask);
}

template <class B>
inline typename B::F surfaceDistance(const Vec3<B>& p, typename B::M mask) {
    return valleyDistance<B, true, false>(p, 0.0f, mask);
}

template <class B>
inline typename B::F sceneDistanceCoarse(const Vec3<B>& p, float threshold, typename B::M mask) {
    return valleyDistance<B, false, true>(p, threshold, mask);
}

template <class B>
inline typename B::F surfaceDistanceCoarse(const Vec3<B>& p, typename B::M mask) {
    using F = typename B::F;
    return B::select(mask, valleyDistance<B, false, false>(p, 0.0f, mask), F(std::numeric_limits<float>::quiet_NaN()));
}

}  // namespace ZP_KERNEL_NAMESPACE
