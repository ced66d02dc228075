#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/texture_cache.h"
#include "engine/tile_worker_pool.h"
#include "kernel/camera_pose.h"
#include "kernel/tile_entry.h"

// What the application hands to submitFrame for one frame.
struct FrameRequest {
    int32_t sceneSlot = 0;
    int32_t instructionSetLevel = 1;  // 0 scalar .. 4 AVX2, 5 the best AVX-512 build; ignored with targetName
    double time = 0.0;                // scene seconds; the kernels get the nearest float
    int32_t frameNumber = 0;
    int32_t width = 1280;             // 1..16384
    int32_t height = 720;             // 1..16384
    int32_t tileSubset = 1;           // n >= 2: only tiles with (row * 5 + column) mod n == 0
    const char* targetName = nullptr; // a compiled-target name, or null to choose by level
    bool allowUnsupported = false;    // with targetName: accept a build above the processor's level
    int32_t repeats = 1;              // renders of every selected tile within the job
    float resolutionX = 0.0f;         // 0, negative or NaN: the padded width
    float resolutionY = 0.0f;         // 0, negative or NaN: the padded height
    bool adaptive = false;            // renderTileAdaptive instead of renderTile
    const CameraPose* cameraOverride = nullptr;  // copied by submitFrame
    // Caller storage, or null for the slot's own buffer. The kernels write whole 16 × 16 tiles, so
    // it must hold the padded frame: padded height (height rounded up to 16) × frameBufferPitch bytes.
    uint32_t* frameBuffer = nullptr;
    int32_t frameBufferPitch = 0;     // bytes; at least tiles across × 64
    int64_t frameBufferSize = 0;      // bytes the caller's storage holds
};

// The oldest frame in flight, as waitFrame returns it.
struct FrameResult {
    double busySeconds = 0.0;  // from the later of submission and the previous frame's end
    int64_t pixelCount = 0;    // work items × 256
    int32_t width = 0;         // requested, not padded
    int32_t height = 0;
    int32_t rowPitch = 0;
    uint32_t* pixels = nullptr;  // row 0 is the bottom row; valid until the next submitFrame
    double submitMilliseconds = 0.0;  // since the engine was created
};

// What the workers read for one frame.
struct TileJob {
    TileEntry entry = nullptr;
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    int32_t rowPitch = 0;
    int32_t tilesAcross = 0;
    int32_t tileCount = 0;
    uint32_t* pixels = nullptr;
    const int32_t* tileList = nullptr;  // null when every tile is selected
    float time = 0.0f;
    int32_t frameNumber = 0;
    const CameraPose* camera = nullptr;
    const std::atomic<bool>* abortFlag = nullptr;
};

struct FrameSlot {
    std::vector<uint32_t> buffer;
    std::vector<int32_t> tileList;
    CameraPose camera{};
    TileJob job;
    int64_t ticket = -1;
    int64_t submitTime = 0;
    int64_t pixelCount = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The frame API's engine: a worker pool, two frame slots and the texture cache. One thread calls
// submitFrame, waitFrame and destroyRenderEngine.
struct RenderEngine {
    TileWorkerPool pool;
    FrameSlot slots[2];
    int32_t oldestSlot = 0;
    int32_t inFlight = 0;
    int64_t lastFrameEnd = 0;
    int64_t createdAt = 0;
    std::atomic<bool> abortFlag{false};
    TextureCache textures;  // destroyed first: joins decode threads before the pool stops
};

void destroyRenderEngine(RenderEngine* engine) noexcept;

struct RenderEngineDeleter {
    void operator()(RenderEngine* engine) const noexcept { destroyRenderEngine(engine); }
};
using RenderEngineHandle = std::unique_ptr<RenderEngine, RenderEngineDeleter>;

// Starts the workers; throws std::runtime_error "Could not start the tile workers".
RenderEngineHandle createRenderEngine();

// Validates the request, binds the build's globals when needed and queues the frame's tiles.
void submitFrame(RenderEngine& engine, const FrameRequest& request);

// Waits for the oldest frame in flight and returns it; std::logic_error when there is none.
FrameResult waitFrame(RenderEngine& engine);

// The pool's item function for frame jobs; user is the slot's TileJob.
void renderTileItem(const JobDesc* desc, int32_t item, void* user);

// Sixteen zero texels: the binding of a texture slot that has no decoded texture.
extern const uint32_t zeroTexels[16];
