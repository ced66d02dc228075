// The flight-path camera: stated poses, orthonormal vectors, and the scalar build's sceneCamera.

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/frame/flight_camera.h"
#include "kernel/frame/frame_constants_build.h"
#include "kernel/kernel_entries.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;

// Builds a pose through the scalar build's sceneCamera.
CameraPose poseAt(float time) {
    CameraPose pose;
    zp_kernel_scalar::sceneCamera(time, &pose);
    return pose;
}

void expectNear3(const float* v, float x, float y, float z, float tolerance, const char* what) {
    EXPECT_NEAR(v[0], x, tolerance) << what;
    EXPECT_NEAR(v[1], y, tolerance) << what;
    EXPECT_NEAR(v[2], z, tolerance) << what;
}

// The position is compared exactly, while the direction vectors come from trigonometry and only
// need to match to 1e-4.
TEST(FlightCamera, PoseAtTimeZero) {
    const CameraPose p = poseAt(0.0f);
    EXPECT_EQ(p.position[0], 0.0f);
    EXPECT_EQ(p.position[1], 3.25f);
    EXPECT_EQ(p.position[2], 0.0f);
    expectNear3(p.forward, 0.5072f, -0.1270f, 0.8525f, 1e-4f, "forward");
    expectNear3(p.right, 0.8615f, 0.1021f, -0.4974f, 1e-4f, "right");
    expectNear3(p.up, -0.0239f, 0.9866f, 0.1612f, 1e-4f, "up");
}

TEST(FlightCamera, StatedPositionsAndPoses) {
    const CameraPose one = poseAt(1.0f);
    // z is 4 at one second, consistent with the path advancing 4 units of depth per second.
    expectNear3(one.position, 2.36416f, 3.1908f, 4.0f, 1e-4f, "position at 1 s");
    // At depth 100 the climb is exactly 1: the height is 5 plus the bob.
    EXPECT_EQ(flightClimb<B>(100.0f), 1.0f);
    EXPECT_NEAR(poseAt(25.0f).position[1], 4.3707f, 1e-4f);

    const CameraPose p = poseAt(47.5f);
    // 47.5 s × 4 gives z = 190, the same depth that frame_constants_test expects for the light
    // disc.
    expectNear3(p.position, 7.949128f, 3.241529f, 190.0f, 2e-5f, "position at 47.5 s");
    expectNear3(p.forward, -0.1309f, -0.1594f, 0.9785f, 1e-4f, "forward at 47.5 s");
    expectNear3(p.right, 0.9343f, 0.3103f, 0.1755f, 1e-4f, "right at 47.5 s");
    expectNear3(p.up, -0.3316f, 0.9372f, 0.1083f, 1e-4f, "up at 47.5 s");
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(FlightCamera, PosesAreOrthonormalAndFollowThePath) {
    // 4000 samples, 0.737 s apart, cover roughly 2950 s of flight.
    for (int i = 0; i < 4000; ++i) {
        const float time = i * 0.737f;
        const CameraPose p = poseAt(time);
        // Exact equality requires z to be the single float product time × 4, with no other
        // rounding step.
        ASSERT_EQ(p.position[2], time * 4.0f);
        // The path's sideways swing never leaves ±8.
        ASSERT_LE(std::fabs(p.position[0]), 8.0f);
        // The three vectors must stay unit length and mutually perpendicular to within 1e-6 at
        // every sampled time.
        ASSERT_NEAR(dot(p.forward, p.forward), 1.0f, 1e-6f) << time;
        ASSERT_NEAR(dot(p.right, p.right), 1.0f, 1e-6f) << time;
        ASSERT_NEAR(dot(p.up, p.up), 1.0f, 1e-6f) << time;
        ASSERT_NEAR(dot(p.forward, p.right), 0.0f, 1e-6f) << time;
        ASSERT_NEAR(dot(p.forward, p.up), 0.0f, 1e-6f) << time;
        ASSERT_NEAR(dot(p.right, p.up), 0.0f, 1e-6f) << time;
    }
}

// A NaN or infinite time reaches all twelve components as NaN, including the position.
TEST(FlightCamera, NanOrInfiniteTimeGivesNanComponents) {
    for (float time : {NAN, INFINITY, -INFINITY}) {
        const CameraPose p = poseAt(time);
        for (const float* v : {p.position, p.forward, p.right, p.up})
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isnan(v[c])) << time << " " << c;
    }
}

// The comparison is of bit patterns, so a sign of zero or a NaN that differs between the two paths
// would fail. The times start at −3 s, so negative times are covered too.
TEST(FlightCamera, FrameConstantsCarryTheSamePoseBitForBit) {
    // Empty slots are enough here, since only the camera fields are compared.
    TextureSlot slots[4] = {};
    for (int i = 0; i < 500; ++i) {
        const float time = i * 1.37f - 3.0f;
        FrameConstants fc{};
        buildFrameConstants<B>(fc, time, 640.0f, 360.0f, nullptr, slots);
        const CameraPose p = poseAt(time);
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(bitsOf(fc.cameraPosition[c]), bitsOf(p.position[c])) << time;
            ASSERT_EQ(bitsOf(fc.cameraForward[c]), bitsOf(p.forward[c])) << time;
            ASSERT_EQ(bitsOf(fc.cameraRight[c]), bitsOf(p.right[c])) << time;
            ASSERT_EQ(bitsOf(fc.cameraUp[c]), bitsOf(p.up[c])) << time;
        }
    }
}

}  // namespace
