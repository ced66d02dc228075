#pragma once

// The flight path along the valley and the camera pose on it. The pose is a pure function of
// the scene time; the frame constants compute it with these same functions, so both agree bit
// for bit. Products and sums are rounded one by one in the order written.

#include <limits>

#include "kernel/math/batch_math.h"
#include "kernel/camera_pose.h"
#include "kernel/frame/camera_sine.h"

namespace ZP_KERNEL_NAMESPACE {

struct CameraVector {
    float x, y, z;
};

inline CameraVector cameraCross(const CameraVector& a, const CameraVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v × (1 / sqrt(z² + (y² + x²))): a reciprocal square root multiplied in.
template <class B>
inline CameraVector cameraNormalize(const CameraVector& v) {
    const float inv = 1.0f / B::sqrt(v.z * v.z + (v.y * v.y + v.x * v.x));
    return {v.x * inv, v.y * inv, v.z * inv};
}

// v·cos + (k × v)·sin + k·(k · v)·(1 − cos), about the unit axis k; the dot product is summed
// (x + y) + z and the terms are added left to right.
inline CameraVector cameraRotate(const CameraVector& v, const CameraVector& k, const SineCosine& a) {
    const CameraVector kv = cameraCross(k, v);
    const float kDotV = (k.x * v.x + k.y * v.y) + k.z * v.z;
    const float w = 1.0f - a.cos;
    return {(v.x * a.cos + kv.x * a.sin) + (k.x * kDotV) * w,
            (v.y * a.cos + kv.y * a.sin) + (k.y * kDotV) * w,
            (v.z * a.cos + kv.z * a.sin) + (k.z * kDotV) * w};
}

template <class B>
inline float flightPathX(float z) {
    return 8.0f * cameraSineCosine<B>(0.075f * z).sin;
}

// 0 to 1 over a 200-unit cycle: Perlin's smootherstep of the raised cosine's middle half.
template <class B>
inline float flightClimb(float z) {
    const float c = cameraSineCosine<B>((z * 6.2831855f) / 200.0f).cos;
    const float h = B::madd(c, -0.5f, 0.5f) - 0.25f;
    const float t = saturate<B>(h * 2.0f);
    return B::madd(t, B::madd(t, 6.0f, -15.0f), 10.0f) * ((t * t) * t);
}

// The bob, 0.75 × cos(0.1 z), which the height and the pitch share.
template <class B>
inline float flightBob(float z) {
    return 0.75f * cameraSineCosine<B>(z * 0.1f).cos;
}

template <class B>
inline float flightPathHeight(float z) {
    const float climb = flightClimb<B>(z);
    return B::madd(climb, 5.0f, (1.0f - climb) * 2.5f) + flightBob<B>(z);
}

template <class B>
inline CameraPose flightCameraPose(float time) {
    // An infinite time has no place on the path: like a NaN time it gives NaN components (the
    // camera sine's clamp would otherwise turn sin(∞) into a finite position).
    if (B::abs(time) == std::numeric_limits<float>::infinity()) time = std::numeric_limits<float>::quiet_NaN();
    const float z = time * 4.0f;
    const float x = flightPathX<B>(z);
    const float height = flightPathHeight<B>(z);
    const float a = 3.0f + z;  // look-ahead depth

    const CameraVector d{flightPathX<B>(a) - x, (flightPathHeight<B>(a) - 0.48f) - height, a - z};
    const CameraVector f = cameraNormalize<B>(d);
    // (0, 1, 0) × f with its zero terms kept.
    const CameraVector r = cameraNormalize<B>({f.z - f.y * 0.0f, f.x * 0.0f - 0.0f * f.z, f.y * 0.0f - f.x});
    const CameraVector u = cameraCross(f, r);

    // Pitch: the climb times 20 degrees, plus the bob over −40; positive looks down.
    const float pitch = B::madd(flightClimb<B>(z), 0.34906584f, flightBob<B>(z) / -40.0f);
    const SineCosine pitchSc = cameraSineCosine<B>(pitch);
    const CameraVector f1 = cameraRotate(f, r, pitchSc);
    const CameraVector u1 = cameraRotate(u, r, pitchSc);

    // Roll with the weave four units ahead, at most 20 degrees.
    const float roll = cameraSineCosine<B>((4.0f + z) * 0.075f).sin * 0.34906584f;
    const SineCosine rollSc = cameraSineCosine<B>(roll);
    const CameraVector r2 = cameraRotate(r, f1, rollSc);
    const CameraVector u2 = cameraRotate(u1, f1, rollSc);

    return CameraPose{{x, height, z}, {f1.x, f1.y, f1.z}, {r2.x, r2.y, r2.z}, {u2.x, u2.y, u2.z}};
}

}  // namespace ZP_KERNEL_NAMESPACE
