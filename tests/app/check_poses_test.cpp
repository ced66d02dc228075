/*
 * Tests the check's camera poses. The scene's pose must come back from checkPoses within 1e-5. The
 * flown pose must match a turn, tilt and move computed here on their own. A NaN anywhere must show
 * up as a NaN difference and not as a small one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/check_poses.h"
#include "tests/app/pose_matchers.h"

namespace {

// A pose as a flight path makes it: right = normalize(up × forward), up = forward × right.
CameraPose flightPose(float px, float py, float pz, float fx, float fy, float fz) {
    const float fl = std::sqrt(fx * fx + fy * fy + fz * fz);
    fx /= fl, fy /= fl, fz /= fl;
    // Right lies in the horizontal plane and is normalised by the forward vector's horizontal
    // length, so forward must not point straight up or down.
    const float rl = std::sqrt(fz * fz + fx * fx);
    const float rx = fz / rl, rz = -fx / rl;
    // Up is forward × right written out, with right's y component being 0.
    return {{px, py, pz}, {fx, fy, fz}, {rx, 0, rz}, {fy * rz, fz * rx - fx * rz, -fy * rx}};
}

TEST(CheckPoses, TheScenePoseSurvivesTheRoundTrip) {
    for (const CameraPose& pose : {flightPose(3.5f, 0.4f, 225.0f, 0.3f, -0.2f, 0.93f),
                                   flightPose(-7.0f, 2.0f, 12.0f, -0.8f, 0.35f, -0.1f)}) {
        EXPECT_LT(checkPoses(pose).poseDifference, 1e-5f);
    }
}

TEST(CheckPoses, FlownPoseIsTurnedTiltedAndMoved) {
    const CameraPose scene = flightPose(3.5f, 0.4f, 225.0f, 0.0f, 0.0f, 1.0f);
    const CheckPoses poses = checkPoses(scene);
    // Yaw 0.75 toward +x, pitch 0.15 up.
    const float expectedForward[3] = {std::sin(0.75f) * std::cos(0.15f), std::sin(0.15f),
                                      std::cos(0.75f) * std::cos(0.15f)};
    // One second of forward and half up, from rest: the direction scaled to 6 units per second.
    const float d[3] = {expectedForward[0], expectedForward[1] + 0.5f, expectedForward[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Speed is 6 units per second along the direction, divided by its length when that length is
    // over 1. After one second from rest it has reached 1 − e^−8 of that speed.
    const float reach = 6.0f / std::fmax(1.0f, length) * (1.0f - std::exp(-8.0f));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(poses.flown.forward[i], expectedForward[i], 1e-6f) << i;
        EXPECT_NEAR(poses.flown.position[i], scene.position[i] + d[i] * reach, 1e-4f) << i;
    }
}

TEST(CheckPoses, ABrokenPoseNeverLooksClose) {
    CameraPose broken = flightPose(0, 0, 0, 0, 0, 1);
    broken.up[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(checkPoses(broken).poseDifference));

    CameraPose a = flightPose(0, 0, 0, 0, 0, 1);
    CameraPose b = a;
    b.position[2] = 0.5f;
    b.right[0] = std::numeric_limits<float>::quiet_NaN();  // after a larger difference
    // The NaN must win even though a larger finite difference of 0.5 comes first. A plain maximum
    // could drop it, because comparisons with NaN are false.
    EXPECT_TRUE(std::isnan(largestPoseDifference(a, b)));
    b.right[0] = a.right[0];
    // Without the NaN, the largest component difference is the 0.5 in position.
    EXPECT_EQ(largestPoseDifference(a, b), 0.5f);
}

}  // namespace
