#pragma once

#include "kernel/camera_pose.h"

// What the current tile call hands the pixel main, one record per thread and kernel build.
struct TileArgs {
    float time;
    const CameraPose* cameraOverride;
};
