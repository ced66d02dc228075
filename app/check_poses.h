#pragma once

#include "kernel/camera_pose.h"

// The two poses the check derives from the scene's own pose.
struct CheckPoses {
    float poseDifference;  // largest difference over the 12 floats after the free camera's round trip
    CameraPose flown;      // a pose flown away from the scene's: turned, tilted up and moved for 1 s
};

// Starts a free camera from the scene's pose, measures how well the pose survives, then flies
// away from it.
CheckPoses checkPoses(const CameraPose& scenePose);

// Largest absolute difference between two poses over all 12 floats.
float largestPoseDifference(const CameraPose& a, const CameraPose& b);
