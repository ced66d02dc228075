#pragma once

// A camera in world coordinates (y up): position, then the unit vectors forward, right and up.
// Right is normalize(cross((0, 1, 0), forward)), so x grows to the right when looking along +z.
struct CameraPose {
    float position[3];
    float forward[3];
    float right[3];
    float up[3];
};
static_assert(sizeof(CameraPose) == 12 * sizeof(float));
