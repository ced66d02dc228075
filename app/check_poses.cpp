/*
 * Derives the check's two poses. It starts a free camera from the scene's pose and uses
 * largestPoseDifference to measure how far the camera's rebuilt pose lies from that pose. It then
 * turns, tilts and moves the camera to produce the flown pose.
 */
#include "app/check_poses.h"

#include <algorithm>
#include <cmath>

#include "app/fly_camera.h"

namespace {

// A NaN component makes the result NaN, so a broken pose can never pass as close.
void widen(float& largest, const float a[3], const float b[3]) {
    for (int i = 0; i < 3; ++i) {
        const float difference = std::fabs(a[i] - b[i]);
        // The NaN test is needed because a NaN compares false with >, so without it a NaN
        // difference would be skipped.
        if (std::isnan(difference) || difference > largest) largest = difference;
    }
}

}  // namespace

float largestPoseDifference(const CameraPose& a, const CameraPose& b) {
    float largest = 0.0f;
    widen(largest, a.position, b.position);
    widen(largest, a.forward, b.forward);
    widen(largest, a.right, b.right);
    widen(largest, a.up, b.up);
    return largest;
}

CheckPoses checkPoses(const CameraPose& scenePose) {
    FlyCamera camera;
    camera.startFrom(scenePose);
    const float difference = largestPoseDifference(camera.pose, scenePose);

    camera.yaw += 0.75f;
    // Tilts up by 0.15 within the pitch limit. updatePose rebuilds the pose before move adds one
    // second of full forward and half upward input.
    camera.pitch = std::clamp(camera.pitch + 0.15f, -FlyCamera::kPitchLimit, FlyCamera::kPitchLimit);
    camera.updatePose();
    camera.move(1.0, 1.0f, 0.0f, 0.5f, false, false);
    return {difference, camera.pose};
}
