/*
 * Declares the same six kernel entry points once per kernel build, each inside that build's own
 * namespace, by expanding one macro per build. A caller picks a build by its namespace. Within it,
 * setUniforms, bindTexture and clearTexture set the build's resolution and texture state.
 * renderTile and renderTileAdaptive shade one tile into the caller's pixels. sceneCamera returns
 * the flight pose for a given time.
 */
#pragma once

// The entries of every kernel build, each declared in that build's namespace. The engine's
// compiled-target table and the tests name them as <namespace>::renderTile and so on.

#include <cstdint>

#include "kernel/camera_pose.h"

// The signatures must match the build's definitions exactly. Those definitions leave tileIndex,
// paddedWidth, paddedHeight and frameNumber unnamed and never read them.
#define ZP_DECLARE_KERNEL_ENTRIES(ns)                                                                     \
    namespace ns {                                                                                       \
    void setUniforms(float x, float y);                                                                  \
    void bindTexture(int32_t slot, int32_t width, int32_t height, int32_t bytesPerTexel, int32_t rowPitch, \
                     const void* data);                                                                  \
    void clearTexture(int32_t slot);                                                                     \
    void renderTile(int32_t tileSize, int32_t tileIndex, int32_t tileX, int32_t tileY, int32_t paddedWidth, \
                    int32_t paddedHeight, int32_t rowPitch, uint32_t* pixels, float time, int32_t frameNumber, \
                    const CameraPose* cameraOverride);                                                   \
    void renderTileAdaptive(int32_t tileSize, int32_t tileIndex, int32_t tileX, int32_t tileY,             \
                            int32_t paddedWidth, int32_t paddedHeight, int32_t rowPitch, uint32_t* pixels, \
                            float time, int32_t frameNumber, const CameraPose* cameraOverride);          \
    void sceneCamera(float time, CameraPose* out);                                                       \
    }

// A namespace listed here whose build does not define these entries leaves any call to them
// unresolved at link time.
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_scalar)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_sse2)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_sse4)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx2)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx512skx)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx512icl)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx512spr)
