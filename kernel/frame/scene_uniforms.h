#pragma once

// A kernel build's render resolution, as set between frames, with a copy in every lane of the
// build's batch for its vector code.
template <int BatchWidth>
struct SceneUniforms {
    float resolutionX;
    float resolutionY;
    float resolutionXLanes[BatchWidth];
    float resolutionYLanes[BatchWidth];
};
