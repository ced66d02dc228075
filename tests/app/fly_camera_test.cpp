/*
 * Checks the flying camera: how yaw, pitch and roll become a pose, how startFrom reads those
 * angles back from a pose, how look turns mouse counts into angles, and how move eases velocity
 * toward a target speed while velocity and roll decay. Each test first gets a camera whose pose
 * matches its angles, from cameraAt or startFrom. It then calls look or move and compares single
 * fields, or the whole pose through expectPoseNear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/fly_camera.h"
#include "tests/app/pose_matchers.h"

namespace {

// Position (1, 2, 3), looking along +x, with right along −z and up along +y. The pose is level and
// unrolled, so startFrom should read it as a quarter turn of yaw with zero pitch and roll.
constexpr CameraPose kLookingAlongX = {{1, 2, 3}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}};

// Puts the camera at (5, −1, 40) with the given angles. updatePose has to run after the fields are
// set, because the tests read pose rather than the angles.
FlyCamera cameraAt(float yaw, float pitch, float roll) {
    FlyCamera camera;
    camera.position[0] = 5.0f;
    camera.position[1] = -1.0f;
    camera.position[2] = 40.0f;
    camera.yaw = yaw;
    camera.pitch = pitch;
    camera.roll = roll;
    camera.updatePose();
    return camera;
}

TEST(FlyCameraPose, ZeroAnglesLookAlongZWithRightXAndUpY) {
    const FlyCamera camera = cameraAt(0, 0, 0);
    // Zero tolerance: the basic frame has to come out exact.
    expectPoseNear(camera.pose, {{5, -1, 40}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, 0.0f);
}

// A roll of 0.3 turns right and up about forward. Right becomes (cos 0.3, sin 0.3, 0) ≈ (0.955,
// 0.296, 0) and up becomes (−0.296, 0.955, 0).
TEST(FlyCameraPose, RollTurnsRightTowardUp) {
    const float roll = 0.3f;
    const FlyCamera camera = cameraAt(0, 0, roll);
    expectPoseNear(camera.pose, {{5, -1, 40}, {0, 0, 1}, {std::cos(roll), std::sin(roll), 0},
                                 {-std::sin(roll), std::cos(roll), 0}}, 1e-7f);
}

TEST(FlyCameraStart, LevelPoseAlongXGivesQuarterTurnOfYaw) {
    FlyCamera camera;
    camera.startFrom(kLookingAlongX);
    EXPECT_TRUE(camera.active);
    // Forward (1, 0, 0) gives a yaw of π/2. This fits the look test, where forward's x is sin(yaw)
    // and its z is cos(yaw).
    EXPECT_FLOAT_EQ(camera.yaw, std::numbers::pi_v<float> / 2);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_NEAR(camera.roll, 0.0f, 1e-7f);
    expectPoseNear(camera.pose, kLookingAlongX, 1e-6f);
}

// Round trip: angles to pose, then pose back to angles, then back to the same pose.
TEST(FlyCameraStart, TiltedAndRolledPoseSurvivesTheAngles) {
    const FlyCamera source = cameraAt(2.0f, -0.4f, 0.3f);
    FlyCamera camera;
    camera.velocity[1] = 7.0f;  // left over from an earlier flight
    camera.startFrom(source.pose);
    EXPECT_NEAR(camera.yaw, 2.0f, 1e-6f);
    EXPECT_NEAR(camera.pitch, -0.4f, 1e-6f);
    EXPECT_NEAR(camera.roll, 0.3f, 1e-6f);
    // startFrom clears any earlier velocity, so the new flight starts at rest.
    EXPECT_EQ(camera.velocity[1], 0.0f);
    expectPoseNear(camera.pose, source.pose, 1e-6f);
}

// Forward (0, up, 0) points straight up. Pitch is clamped to 1.5 rather than π/2, and the pose is
// rebuilt from the clamped angles. So forward becomes (0, sin 1.5, cos 1.5) ≈ (0, 0.997, 0.071)
// instead of the input.
TEST(FlyCameraStart, StraightUpClampsPitchToOnePointFive) {
    for (const float up : {1.0f, 1.0000001f}) {  // the second from rounding, beyond asin's domain
        FlyCamera camera;
        camera.startFrom({{0, 0, 0}, {0, up, 0}, {1, 0, 0}, {0, 0, -1}});
        // Straight up gives no heading to read a yaw from, and the expected result is 0.
        EXPECT_EQ(camera.yaw, 0.0f);
        EXPECT_EQ(camera.pitch, 1.5f) << up;
        EXPECT_NEAR(camera.pose.forward[0], 0.0f, 1e-7f);
        EXPECT_FLOAT_EQ(camera.pose.forward[1], std::sin(1.5f));
        EXPECT_FLOAT_EQ(camera.pose.forward[2], std::cos(1.5f));
    }
}

// The scale is 400 counts per radian. Here look(0, 1000) moves pitch from 0.5 to −2.0 and look(0,
// −5000) moves it from −1.5 to 11.0, and both are clamped to ±1.5.
TEST(FlyCameraLook, MouseCountsTurnAndPitchIsClamped) {
    FlyCamera camera = cameraAt(0, 0, 0);
    camera.look(400, 0);  // 400 counts = 1 rad toward +x
    EXPECT_FLOAT_EQ(camera.yaw, 1.0f);
    EXPECT_FLOAT_EQ(camera.pose.forward[0], std::sin(1.0f));
    EXPECT_FLOAT_EQ(camera.pose.forward[2], std::cos(1.0f));

    camera.look(0, -200);  // mouse up looks up
    EXPECT_FLOAT_EQ(camera.pitch, 0.5f);
    EXPECT_GT(camera.pose.forward[1], 0.0f);

    camera.look(0, 1000);
    EXPECT_EQ(camera.pitch, -1.5f);
    camera.look(0, -5000);
    EXPECT_EQ(camera.pitch, 1.5f);
}

TEST(FlyCameraLook, LeavesRollAlone) {
    FlyCamera camera = cameraAt(0, 0, 0.2f);
    camera.look(30, 40);
    // Compared exactly, so look leaves roll untouched.
    EXPECT_EQ(camera.roll, 0.2f);
}

struct SpeedCase {
    float forward, right, up;
    bool fast, slow;
    // Targets assume a level camera facing +z, so forward maps to z, right to x and up to y.
    float targetX, targetY, targetZ;  // target velocity at yaw 0, pitch 0
};

class FlyCameraMoveFromRest : public testing::TestWithParam<SpeedCase> {};

// One 0.1 s step from rest closes 1 − e^(−8·0.1) = 1 − e^(−0.8) ≈ 0.5507 of the gap to the target
// velocity. Position then advances by the new velocity times 0.1, and pose.position has to equal
// position exactly.
TEST_P(FlyCameraMoveFromRest, ApproachesTheTargetVelocity) {
    const SpeedCase& c = GetParam();
    FlyCamera camera = cameraAt(0, 0, 0);
    camera.move(0.1, c.forward, c.right, c.up, c.fast, c.slow);
    const float approach = 1.0f - std::exp(-0.8f);
    const float expected[3] = {c.targetX * approach, c.targetY * approach, c.targetZ * approach};
    const float start[3] = {5, -1, 40};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(camera.velocity[i], expected[i], 1e-5f) << i;
        EXPECT_NEAR(camera.position[i], start[i] + expected[i] * 0.1f, 1e-5f) << i;
        EXPECT_EQ(camera.pose.position[i], camera.position[i]);
    }
}

// Forward and right held together split a speed of 6 evenly over two axes, so a diagonal is no
// faster than a straight line.
const float kDiagonal = 6.0f / std::sqrt(2.0f);

// The base speed is 6. Fast makes it 24 and slow makes it 1.5, and both together give 6 again.
// Input shorter than unit length lowers the speed rather than being stretched to full length.
INSTANTIATE_TEST_SUITE_P(
    Table, FlyCameraMoveFromRest,
    testing::Values(SpeedCase{1, 0, 0, false, false, 0, 0, 6},
                    SpeedCase{1, 1, 0, false, false, kDiagonal, 0, kDiagonal},  // 2.3364 per axis after 0.1 s
                    SpeedCase{0.5f, 0, 0, false, false, 0, 0, 3},               // short direction not scaled up
                    SpeedCase{0, -1, 0, false, false, -6, 0, 0},
                    SpeedCase{0, 0, 1, true, false, 0, 24, 0},
                    SpeedCase{0, 0, -1, false, true, 0, -1.5f, 0},
                    SpeedCase{1, 0, 0, true, true, 0, 0, 6}));

TEST(FlyCameraMove, DiagonalMatchesTheWorkedNumbers) {
    FlyCamera camera = cameraAt(0, 0, 0);
    camera.move(0.1, 1, 1, 0, false, false);
    // 6/√2 × (1 − e^−0.8) = 4.24264 × 0.550671
    EXPECT_NEAR(camera.velocity[0], 2.33630f, 1e-5f);
    EXPECT_NEAR(camera.velocity[2], 2.33630f, 1e-5f);
    // Position moves by the new velocity times 0.1 s.
    EXPECT_NEAR(camera.position[2] - 40.0f, 0.233630f, 1e-5f);
}

// Pitch 0.5 and roll 0.4, so both angles could tilt the strafe if they were used for it.
TEST(FlyCameraMove, ForwardFollowsThePitchButSidewaysStaysLevel) {
    FlyCamera camera = cameraAt(0, 0.5f, 0.4f);
    camera.move(0.1, 1, 0, 0, false, false);
    EXPECT_GT(camera.velocity[1], 0.0f);  // climbs along the view
    FlyCamera sideways = cameraAt(0, 0.5f, 0.4f);
    sideways.move(0.1, 0, 1, 0, false, false);
    // Strafing goes along a level right vector taken from yaw alone.
    EXPECT_EQ(sideways.velocity[1], 0.0f);  // roll and pitch do not tilt the strafe
    EXPECT_GT(sideways.velocity[0], 0.0f);
}

// With no input the target is zero, so each 0.1 s step multiplies velocity by e^(−0.8) ≈ 0.449.
// After 101 steps, 6·e^(−80.8) is far below 1e-6.
TEST(FlyCameraMove, GlidesToAStopWithoutInput) {
    FlyCamera camera = cameraAt(0, 0, 0);
    camera.velocity[2] = 6.0f;
    camera.move(0.1, 0, 0, 0, false, false);
    EXPECT_NEAR(camera.velocity[2], 6.0f * std::exp(-0.8f), 1e-5f);
    for (int i = 0; i < 100; ++i) camera.move(0.1, 0, 0, 0, false, false);
    EXPECT_NEAR(camera.velocity[2], 0.0f, 1e-6f);
}

// move eases roll toward zero at a rate of 2 per second, with or without input.
TEST(FlyCameraMove, InheritedRollFades) {
    FlyCamera camera = cameraAt(0, 0, 0.2f);
    for (int i = 0; i < 10; ++i) camera.move(0.1, 0, 0, 0, false, false);
    EXPECT_NEAR(camera.roll, 0.2f * std::exp(-2.0f), 1e-5f);  // 0.0271 after 1 s
}

}  // namespace
