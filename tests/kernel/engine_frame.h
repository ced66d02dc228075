#pragma once

// One frame of a kernel build rendered through the engine, as plain rows of pixels.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "kernel/camera_pose.h"

// Every pixel of the frame, row 0 at the bottom, without the padding.
inline std::vector<uint32_t> engineFrame(RenderEngine& engine, const char* target, int width, int height, double time,
                                         bool adaptive, const CameraPose* camera = nullptr) {
    FrameRequest r;
    r.sceneSlot = kSceneSlotPelmor;
    r.targetName = target;
    r.width = width;
    r.height = height;
    r.time = time;
    r.adaptive = adaptive;
    r.cameraOverride = camera;
    submitFrame(engine, r);
    const FrameResult f = waitFrame(engine);
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&frame[static_cast<size_t>(y) * width], reinterpret_cast<const uint8_t*>(f.pixels) + y * f.rowPitch,
                    static_cast<size_t>(width) * 4);
    return frame;
}
