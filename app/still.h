#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_engine.h"

// Renders one frame synchronously through the best build of the processor and returns its
// width × height pixels, rows top first. std::logic_error "Render needs no frame in flight" when
// the engine still holds frames.
std::vector<uint32_t> renderStill(RenderEngine& engine, int32_t sceneSlot, double time, const CameraPose* camera,
                                  int32_t width, int32_t height, bool adaptive);
