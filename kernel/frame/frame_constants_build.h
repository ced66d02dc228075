#pragma once

// Builds a thread's FrameConstants for one frame and decides when the record must be rebuilt.

#include <cmath>
#include <cstdint>

#include "kernel/math/batch_math.h"
#include "kernel/frame/flight_camera.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kFocalLength = 1.3032254f;

inline void setVector(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// A square chain of 32-bit texels, 2^k wide, whose levels 0..k follow one another down to 1×1.
inline bool isPackedPowerOfTwoChain(const TextureSlot& slot) {
    const int32_t n = slot.levelWidth[0];
    if (n < 1 || n > 8192 || (n & (n - 1)) != 0) return false;
    int32_t offset = 0;
    for (int j = 0, size = n; size >= 1; ++j, size >>= 1) {
        if (slot.levelWidth[j] != size || slot.levelHeight[j] != size || slot.levelPitch[j] != 4 * size ||
            slot.levelOffset[j] != offset)
            return false;
        offset += 4 * size * size;
    }
    return true;
}

// Smoothstep of u × k; k is the stored reciprocal of the ramp's width.
template <class B>
inline float rampFactor(float u, float k) {
    return smoothstep<B>(u * k);
}

template <class B>
inline void buildFrameConstants(FrameConstants& fc, float time, float width, float height,
                                const CameraPose* cameraOverride, const TextureSlot* textureSlots) {
    // Camera: the flight pose, unless an override replaces it below.
    const CameraPose pose = flightCameraPose<B>(time);
    setVector(fc.cameraPosition, pose.position[0], pose.position[1], pose.position[2]);
    setVector(fc.cameraForward, pose.forward[0], pose.forward[1], pose.forward[2]);
    setVector(fc.cameraRight, pose.right[0], pose.right[1], pose.right[2]);
    setVector(fc.cameraUp, pose.up[0], pose.up[1], pose.up[2]);
    fc.focal = kFocalLength;
    fc.pixelCone = (2.0f / height) / kFocalLength;

    // Sun on a 180-second orbit, rising from the −z horizon.
    const float orbit = time / 180.0f + -0.0138889f;
    const SineCosine angle = cameraSineCosine<B>(fract<B>(orbit) * 6.2831855f);
    const float sx = 0.57357645f * angle.sin, sy = 0.81915206f * angle.sin, sz = -angle.cos;
    const float inv = 1.0f / B::sqrt(sz * sz + (sy * sy + sx * sx));
    setVector(fc.sunDirection, sx * inv, sy * inv, sz * inv);
    setVector(fc.moonDirection, -fc.sunDirection[0], -fc.sunDirection[1], -fc.sunDirection[2]);

    const float y = fc.sunDirection[1];
    const float day = rampFactor<B>(y + 0.08f, 3.5714285f);
    const float sun = rampFactor<B>(y + 0.03f, 11.111112f);
    const float moon = rampFactor<B>(-0.03f - y, 2.7027028f);
    const float warm = rampFactor<B>(y + -0.02f, 3.0303032f);
    const float band = rampFactor<B>(B::abs(y + -0.02f), 3.3333333f);
    fc.dayFactor = day;
    fc.twilightFactor = 1.0f - band;

    setVector(fc.sunColor, sun, ((0.45f * (1.0f - warm) + warm) * 0.9f) * sun,
              (((1.0f - warm) * 0.2f + warm) * 0.72f) * sun);

    if (y > -0.03f) {
        setVector(fc.lightDirection, fc.sunDirection[0], fc.sunDirection[1], fc.sunDirection[2]);
        setVector(fc.lightColor, fc.sunColor[0], fc.sunColor[1], fc.sunColor[2]);
        fc.lightIntensity = sun;
    } else {
        setVector(fc.lightDirection, fc.moonDirection[0], fc.moonDirection[1], fc.moonDirection[2]);
        setVector(fc.lightColor, 0.121f * moon, 0.14299999f * moon, 0.198f * moon);
        fc.lightIntensity = moon;
    }
    // One multiply-add per component (fused in the builds that fuse); under an override below the
    // product and the sum are rounded apart.
    for (int c = 0; c < 3; ++c) fc.lightDiscPosition[c] = B::madd(fc.lightDirection[c], 141.0f, fc.cameraPosition[c]);

    const float night = 1.0f - day;
    setVector(fc.skyZenithColor, 0.006f * night + 0.12f * day, 0.011f * night + 0.27f * day,
              0.03f * night + 0.62f * day);
    setVector(fc.skyHorizonColor, 0.02f * night + 0.58f * day, 0.028f * night + 0.68f * day,
              0.05f * night + 0.8f * day);
    setVector(fc.skyLightColor, 0.035f * night + 1.0f * day, 0.05f * night + 1.0f * day,
              0.09f * night + 1.0f * day);

    // Waves: frequency, phase rate and amplitude carried from wave to wave by multiplication.
    float frequency = 6.0f, phaseRate = 2.0f, amplitude = 1.0f, amplitudeSum = 0.0f;
    for (int i = 0; i < kOceanWaveCount; ++i) {
        OceanWave& w = fc.waves[i];
        const float direction = static_cast<float>(i) * 12.0f;
        w.dirX = ::sinf(direction);
        w.dirZ = ::cosf(direction);
        w.frequency = frequency * 0.15915494f;
        w.phase = (time * phaseRate) * 0.15915494f;
        w.amplitude = amplitude;
        w.drag = amplitude * -0.058f;
        amplitudeSum = amplitudeSum + amplitude;
        if (i == 11) fc.invAmplitudeSum12 = 1.0f / amplitudeSum;
        frequency = frequency * 1.18f;
        phaseRate = phaseRate * 1.07f;
        amplitude = amplitude + (0.0f - amplitude) * 0.2f;
    }
    fc.invAmplitudeSum24 = 1.0f / amplitudeSum;
    for (int i = 0; i + 1 < kOceanWaveCount; ++i) {
        const OceanWave& next = fc.waves[i + 1];
        fc.waves[i].coupling = B::madd(fc.waves[i].dirX, next.dirX, fc.waves[i].dirZ * next.dirZ) * next.frequency;
    }
    fc.waves[kOceanWaveCount - 1].coupling = 0.0f;

    if (cameraOverride) {
        const CameraPose& o = *cameraOverride;
        setVector(fc.cameraPosition, o.position[0], o.position[1], o.position[2]);
        setVector(fc.cameraForward, o.forward[0], o.forward[1], o.forward[2]);
        setVector(fc.cameraRight, o.right[0], o.right[1], o.right[2]);
        setVector(fc.cameraUp, o.up[0], o.up[1], o.up[2]);
        for (int c = 0; c < 3; ++c) fc.lightDiscPosition[c] = fc.lightDirection[c] * 141.0f + fc.cameraPosition[c];
        fc.keyOverride = o;
    }
    fc.hasOverride = cameraOverride != nullptr;

    fc.texturesPow2 = isPackedPowerOfTwoChain(textureSlots[0]) && isPackedPowerOfTwoChain(textureSlots[1]);

    fc.keyTime = time;
    fc.keyWidth = width;
    fc.keyHeight = height;
    fc.valid = 1;
}

// True when the record does not belong to this tile call. Floats compare by value: a NaN on
// either side never matches, and a new override record with the same floats does match.
inline bool frameConstantsStale(const FrameConstants& fc, float time, float width, float height,
                                const CameraPose* cameraOverride) {
    if (!fc.valid || !(fc.keyTime == time) || !(fc.keyWidth == width) || !(fc.keyHeight == height)) return true;
    if ((cameraOverride != nullptr) != (fc.hasOverride != 0)) return true;
    if (cameraOverride) {
        const CameraPose& key = fc.keyOverride;
        const CameraPose& now = *cameraOverride;
        for (int c = 0; c < 3; ++c)
            if (!(key.position[c] == now.position[c]) || !(key.forward[c] == now.forward[c]) ||
                !(key.right[c] == now.right[c]) || !(key.up[c] == now.up[c]))
                return true;
    }
    return false;
}

// Brings the thread's record up to date for this tile call; returns whether it rebuilt it.
template <class B>
inline bool refreshFrameConstants(FrameConstants& fc, float time, float width, float height,
                                  const CameraPose* cameraOverride, const TextureSlot* textureSlots) {
    if (!frameConstantsStale(fc, time, width, height, cameraOverride)) return false;
    buildFrameConstants<B>(fc, time, width, height, cameraOverride, textureSlots);
    return true;
}

}  // namespace ZP_KERNEL_NAMESPACE
