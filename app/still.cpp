/*
 * Renders one still by submitting a single frame request at the processor's highest instruction
 * set level and waiting for that frame. Its rows are then copied into a tightly packed, top-down
 * buffer.
 */
#include "app/still.h"

#include <algorithm>
#include <stdexcept>

#include "engine/cpu_features.h"

std::vector<uint32_t> renderStill(RenderEngine& engine, int32_t sceneSlot, double time, const CameraPose* camera,
                                  int32_t width, int32_t height, bool adaptive) {
    // Only an idle engine is accepted, so the frame waitFrame returns is the one submitted here.
    if (engine.inFlight != 0) throw std::logic_error("Render needs no frame in flight");
    FrameRequest request;
    request.sceneSlot = sceneSlot;
    request.instructionSetLevel = highestInstructionSetLevel();
    request.time = time;
    request.frameNumber = 0;
    request.width = width;
    request.height = height;
    request.resolutionX = static_cast<float>(width);
    request.resolutionY = static_cast<float>(height);
    request.adaptive = adaptive;
    request.cameraOverride = camera;
    submitFrame(engine, request);
    const FrameResult frame = waitFrame(engine);

    // The frame's rows run bottom-up; the still's run top-down.
    std::vector<uint32_t> still(static_cast<size_t>(width) * height, 0u);
    // rowPitch counts bytes; dividing by 4 gives the step between source rows in 32-bit pixels,
    // which is used in place of width.
    const int32_t stride = frame.rowPitch / 4;
    for (int32_t i = 0; i < height; ++i) {
        // Row i of the still comes from source row height − 1 − i: with height 720, still row 0
        // reads source row 719.
        const uint32_t* row = frame.pixels + static_cast<int64_t>(height - 1 - i) * stride;
        std::copy(row, row + width, still.begin() + static_cast<int64_t>(i) * width);
    }
    return still;
}
