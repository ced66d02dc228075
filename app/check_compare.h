#pragma once

#include <cstdint>
#include <vector>

// The check renders its stills at this size and scene time.
inline constexpr int32_t kCheckWidth = 640;
inline constexpr int32_t kCheckHeight = 360;
inline constexpr double kCheckSceneTime = 30.0;

// How two stills of the same size differ on their colour bytes (alpha is ignored).
struct StillDifference {
    int64_t pixels = 0;                 // pixels whose colour differs
    int32_t largestByteDifference = 0;  // largest difference of one colour byte; 0 when none differ
};

// Compares two stills pixel by pixel. Throws std::invalid_argument when their sizes differ.
StillDifference compareStills(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second);

// What the check measured.
struct CheckMeasurements {
    float poseDifference = 0.0f;  // d: the free camera's round trip of the scene's pose
    int64_t passedPixels = 0;     // a: own versus the scene's pose passed back as an override
    int32_t passedLargestByteDifference = 0;  // m
    int64_t againPixels = 0;      // b: own versus own again after the overrides
    int64_t flownPixels = 0;      // c: own versus the flown camera
    int64_t pixelCount = 0;       // N: pixels of one still
};

// Compares the four stills: own (no camera), passed (the scene's pose as override), flown (the
// flown pose) and again (no camera, after the others).
CheckMeasurements measureStills(float poseDifference, const std::vector<uint32_t>& own,
                                const std::vector<uint32_t>& passed, const std::vector<uint32_t>& flown,
                                const std::vector<uint32_t>& again);

// PASS: fewer than N/1000 pixels differ with the scene's pose passed back, by 2 at most; none
// differ after the overrides; more than half differ with the flown camera; the pose survives the
// round trip to within 1e-5.
bool checkPasses(const CheckMeasurements& measured);
