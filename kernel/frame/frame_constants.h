#pragma once

#include <cstdint>

#include "kernel/camera_pose.h"

constexpr int kOceanWaveCount = 24;

// One travelling wave of the sea. Frequency and phase are in turns.
struct OceanWave {
    float dirX;
    float dirZ;
    float frequency;
    float phase;
    float amplitude;
    float drag;
    float coupling;
};

// One frame's values that every sample of the frame shares. Each kernel build keeps one per
// thread and rebuilds it when the key (time, resolution, camera override) changes.
struct FrameConstants {
    float keyTime;
    float keyWidth;
    float keyHeight;
    uint8_t valid;
    uint8_t hasOverride;
    CameraPose keyOverride;
    float cameraPosition[3];
    float cameraForward[3];
    float cameraRight[3];
    float cameraUp[3];
    float focal;
    float pixelCone;           // the angle one pixel spans
    float lightDiscPosition[3];
    float lightDirection[3];
    float lightColor[3];
    float lightIntensity;
    float sunDirection[3];
    float sunColor[3];
    float moonDirection[3];
    float dayFactor;
    float twilightFactor;
    float skyZenithColor[3];
    float skyHorizonColor[3];
    float skyLightColor[3];
    OceanWave waves[kOceanWaveCount];
    float invAmplitudeSum12;
    float invAmplitudeSum24;
    uint8_t texturesPow2;      // slots 0 and 1 are square power-of-two chains, tightly packed
};
