#pragma once

#include <cstdint>

#include "kernel/camera_pose.h"

// The camera the user flies with the right mouse button held. y is up; yaw 0 looks along +z and
// positive yaw turns toward +x; positive pitch looks up. Radians, scene units, seconds.
// A default (zeroed) camera is inactive.
struct FlyCamera {
    static constexpr float kPitchLimit = 1.5f;  // radians either side of level

    bool active = false;      // the camera overrides the flight path; cleared by R
    float position[3] = {};
    float velocity[3] = {};   // smoothed, units per second
    float yaw = 0.0f;         // not wrapped
    float pitch = 0.0f;       // kept within -kPitchLimit .. kPitchLimit
    float roll = 0.0f;        // inherited from the flight path, fades with every move
    CameraPose pose{};        // derived from the members above by updatePose

    // Takes over a pose (the flight path's, so the picture does not jump) and becomes active.
    void startFrom(const CameraPose& from);
    // Turns by raw mouse counts; moving the mouse down (dy > 0) looks down.
    void look(int32_t dx, int32_t dy);
    // One movement step of dt seconds. Inputs are -1, 0 or +1 from the keys (any float works);
    // fast and slow are Shift and Ctrl. With zero inputs the camera glides to a stop.
    void move(double dt, float forward, float right, float up, bool fast, bool slow);
    // Recomputes pose from position, yaw, pitch and roll.
    void updatePose();
};
