#pragma once

#include <cstdint>

#include "kernel/camera_pose.h"

// The entries every kernel build exports. A tile entry writes one square tile of 0xAARRGGBB pixels
// into a frame whose buffer rows run bottom-up.
using TileEntry = void (*)(int32_t tileSize, int32_t tileIndex, int32_t tileX, int32_t tileY,
                           int32_t paddedWidth, int32_t paddedHeight, int32_t rowPitch,
                           uint32_t* pixels, float time, int32_t frameNumber,
                           const CameraPose* cameraOverride);
using SceneCameraEntry = void (*)(float time, CameraPose* out);
using SetUniformsEntry = void (*)(float x, float y);
using BindTextureEntry = void (*)(int32_t slot, int32_t width, int32_t height,
                                  int32_t bytesPerTexel, int32_t rowPitch, const void* data);
using ClearTextureEntry = void (*)(int32_t slot);
