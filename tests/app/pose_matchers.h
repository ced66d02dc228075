#pragma once

#include <gtest/gtest.h>

#include "kernel/camera_pose.h"

// Every one of the 12 floats of two poses within a tolerance.
inline void expectPoseNear(const CameraPose& actual, const CameraPose& expected, float tolerance) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual.position[i], expected.position[i], tolerance) << "position " << i;
        EXPECT_NEAR(actual.forward[i], expected.forward[i], tolerance) << "forward " << i;
        EXPECT_NEAR(actual.right[i], expected.right[i], tolerance) << "right " << i;
        EXPECT_NEAR(actual.up[i], expected.up[i], tolerance) << "up " << i;
    }
}
