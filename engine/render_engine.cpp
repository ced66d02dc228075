/*
 * Turns a frame request into a tile job for the engine's worker pool, with at most two frames in
 * flight in two alternating slots. submitFrame checks the request, chooses a compiled target,
 * rebinds the build's process-wide uniforms and textures under one mutex when engine, target,
 * scene or resolution differ from the last binding, and submits repeats × selected tiles as items
 * for renderTileItem. waitFrame collects slots oldest first and reports busy time from the pool's
 * end ticks; destroyRenderEngine waits for the newest ticket and drops the binding's pointer
 * before freeing the engine.
 */
#include "engine/render_engine.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

#include <windows.h>

#include "engine/cpu_features.h"
#include "engine/performance_counter.h"
#include "engine/target_tables.h"

alignas(64) const uint32_t zeroTexels[16] = {};

namespace {

constexpr int32_t kTileSize = 16;
constexpr int32_t kMaxFrameSide = 16384;

// What was last bound into the kernel builds' globals, process-wide. The binding mutex also
// serialises every submitFrame from its target choice to the submission of its job.
struct TargetBinding {
    std::mutex mutex;
    const RenderEngine* engine = nullptr;
    // -1 means nothing is bound, so the next request always rebinds.
    int32_t target = -1;
    int32_t scene = -1;
    float resolutionX = 0.0f;
    float resolutionY = 0.0f;
};

TargetBinding& targetBinding() {
    static TargetBinding binding;
    return binding;
}

int32_t chooseTarget(const FrameRequest& request) {
    const int processorLevel = processorTargetLevel();
    if (request.targetName) {
        int32_t found = -1;
        for (int32_t i = 0; i < kTargetCount; ++i)
            if (std::strcmp(TargetNames[i], request.targetName) == 0) found = i;
        if (found < 0) throw std::invalid_argument("Unknown compiled target");
        if (found > processorLevel && !request.allowUnsupported)
            throw std::invalid_argument("This processor does not support the requested instruction set");
        return found;
    }
    if (request.instructionSetLevel < 0 || request.instructionSetLevel > highestInstructionSetLevel())
        throw std::invalid_argument("This processor does not support the requested instruction set");
    // Levels 0 to 4 are used as indices directly; 5 picks the processor's own index, so a
    // processor at index 7 passes the cap of 5 and gets index 7.
    return request.instructionSetLevel == 5 ? processorLevel : request.instructionSetLevel;
}

void waitForNewestFrame(RenderEngine& engine) {
    if (engine.inFlight == 0) return;
    // The newest frame sits inFlight - 1 slots after the oldest: oldest 1 with two in flight gives
    // slot 0.
    const FrameSlot& newest = engine.slots[(engine.oldestSlot + engine.inFlight - 1) % 2];
    engine.pool.waitForJob(static_cast<Ticket>(newest.ticket));
}

// Rewrites the build's uniforms and texture slots; the caller holds the binding mutex.
void bindTarget(RenderEngine& engine, TargetBinding& binding, int32_t t, int32_t scene, float resX, float resY) {
    // Waits for the engine's newest queued frame before its build's globals are rewritten.
    waitForNewestFrame(engine);
    // Forget the old binding before the globals change: when a texture lookup throws part-way,
    // the globals match neither the old record nor the new request, and the next request must
    // bind again whatever it asks for.
    binding.target = -1;
    const CompiledTarget& target = CompiledTargets[t];
    target.setUniforms(resX, resY);
    const SceneInfo& info = Scenes[scene];
    for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
        TextureEntry* entry = nullptr;
        if (info.textures[slot]) {
            entry = getTexture(engine.textures, info.textures[slot], info.topDown);
            waitUntilReady(*entry);
        }
        // A slot with no texture, or whose entry lacks pixels or has a nonpositive size or pitch,
        // gets the 1 × 1 zeroTexels texture of 4 bytes per texel and pitch 4.
        if (entry && entry->pixels && entry->width > 0 && entry->height > 0 && entry->bytesPerTexel > 0 &&
            entry->rowPitch > 0)
            target.bindTexture(slot, entry->width, entry->height, entry->bytesPerTexel, entry->rowPitch, entry->pixels);
        else
            target.bindTexture(slot, 1, 1, 4, 4, zeroTexels);
    }
    // The new binding is recorded only after every slot was bound, so a throw leaves target at -1.
    binding.engine = &engine;
    binding.target = t;
    binding.scene = scene;
    binding.resolutionX = resX;
    binding.resolutionY = resY;
}

}  // namespace

RenderEngineHandle createRenderEngine() {
    RenderEngineHandle engine(new RenderEngine);
    if (!engine->pool.startWorkers()) {
        // Nothing was submitted: tear down without waiting or touching the binding.
        delete engine.release();
        throw std::runtime_error("Could not start the tile workers");
    }
    engine->createdAt = counterNow();
    return engine;
}

void destroyRenderEngine(RenderEngine* engine) noexcept {
    if (!engine) return;
    // Every submitted job must be done, collected or not: wait for the newest ticket handed out.
    engine->pool.waitForJob(engine->pool.submittedCount() - 1);
    {
        TargetBinding& binding = targetBinding();
        std::lock_guard<std::mutex> lock(binding.mutex);
        // Clearing the pointer stops a later engine allocated at the same address from matching it
        // and skipping its own binding.
        if (binding.engine == engine) binding.engine = nullptr;
    }
    delete engine;
}

void submitFrame(RenderEngine& engine, const FrameRequest& request) {
    if (engine.inFlight == 2) throw std::logic_error("Two frames are already in flight");
    // The unsigned cast turns a negative slot into a large value, so one comparison covers both
    // ends.
    if (static_cast<uint32_t>(request.sceneSlot) >= static_cast<uint32_t>(kSceneSlotCount))
        throw std::out_of_range("Unknown scene");
    const int32_t t = chooseTarget(request);
    if (request.width < 1 || request.width > kMaxFrameSide || request.height < 1 || request.height > kMaxFrameSide)
        throw std::invalid_argument("Frame dimensions must be 1..16384");
    if (request.repeats < 1) throw std::invalid_argument("A frame renders at least once");
    const CompiledTarget& target = CompiledTargets[t];
    const TileEntry entry = request.adaptive ? target.renderTileAdaptive[request.sceneSlot]
                                             : target.renderTile[request.sceneSlot];
    if (!entry) throw std::invalid_argument("This build leaves the scene out");
    if (request.cameraOverride && !target.sceneCamera[request.sceneSlot])
        throw std::invalid_argument("The scene has no camera to replace");

    // Frames are padded to whole tiles: width 1000 gives 63 tiles across, padded width 1008 and an
    // own pitch of 4032 bytes.
    const int32_t tilesAcross = (request.width + kTileSize - 1) / kTileSize;
    const int32_t tilesDown = (request.height + kTileSize - 1) / kTileSize;
    const int32_t paddedWidth = kTileSize * tilesAcross;
    const int32_t paddedHeight = kTileSize * tilesDown;
    const int32_t ownPitch = tilesAcross * kTileSize * 4;
    if (request.frameBuffer && request.frameBufferPitch < ownPitch)
        throw std::invalid_argument("A frame buffer's rows are too short");
    // The product is formed in 64 bits, so a tall frame with a wide pitch cannot overflow the
    // check.
    if (request.frameBuffer && request.frameBufferSize < static_cast<int64_t>(paddedHeight) * request.frameBufferPitch)
        throw std::invalid_argument("A frame buffer holds too few rows");
    const float resX = request.resolutionX > 0.0f ? request.resolutionX : static_cast<float>(paddedWidth);
    const float resY = request.resolutionY > 0.0f ? request.resolutionY : static_cast<float>(paddedHeight);

    TargetBinding& binding = targetBinding();
    std::lock_guard<std::mutex> lock(binding.mutex);
    if (binding.engine != &engine || binding.target != t || binding.scene != request.sceneSlot ||
        binding.resolutionX != resX || binding.resolutionY != resY)
        bindTarget(engine, binding, t, request.sceneSlot, resX, resY);

    // The free slot follows the in-flight ones: oldest 0 with one in flight gives slot 1.
    FrameSlot& slot = engine.slots[(engine.oldestSlot + engine.inFlight) % 2];
    uint32_t* pixels = request.frameBuffer;
    int32_t pitch = request.frameBufferPitch;
    if (!pixels) {
        // The own buffer holds padded width × padded height texels at 4 bytes per texel of pitch.
        slot.buffer.resize(static_cast<size_t>(paddedWidth) * paddedHeight);
        pixels = slot.buffer.data();
        pitch = ownPitch;
    }

    const int32_t* tileList = nullptr;
    int64_t count = static_cast<int64_t>(tilesAcross) * tilesDown;
    if (request.tileSubset >= 2) {
        slot.tileList.clear();
        for (int32_t row = 0; row < tilesDown; ++row)
            for (int32_t column = 0; column < tilesAcross; ++column)
                if ((row * 5 + column) % request.tileSubset == 0) slot.tileList.push_back(row * tilesAcross + column);
        tileList = slot.tileList.data();
        count = static_cast<int64_t>(slot.tileList.size());
    }
    // Each item renders one tile once, so repeats multiply the item count; renderTileItem maps
    // items back to tiles modulo the tile count.
    const int64_t items = static_cast<int64_t>(request.repeats) * count;
    if (items > 2147483647) throw std::invalid_argument("Too many repeats for one job");

    // Counts 256 pixels per item, repeats included, not the requested frame size.
    slot.pixelCount = items * 256;
    slot.width = request.width;
    slot.height = request.height;
    // The pose is copied into the slot and the job points at that copy, so the caller's pose need
    // not outlive the call.
    if (request.cameraOverride) slot.camera = *request.cameraOverride;
    slot.job = TileJob{entry, paddedWidth, paddedHeight, pitch, tilesAcross, static_cast<int32_t>(count), pixels,
                       tileList, static_cast<float>(request.time), request.frameNumber,
                       request.cameraOverride ? &slot.camera : nullptr, &engine.abortFlag};

    slot.submitTime = counterNow();
    const JobDesc desc{pixels, paddedWidth, paddedHeight, pitch, static_cast<int32_t>(items)};
    slot.ticket = engine.pool.submitJob(desc, renderTileItem, &slot.job);
    engine.inFlight += 1;
}

FrameResult waitFrame(RenderEngine& engine) {
    if (engine.inFlight == 0) throw std::logic_error("No frame is in flight");
    FrameSlot& slot = engine.slots[engine.oldestSlot];
    const Ticket ticket = static_cast<Ticket>(slot.ticket);
    engine.pool.waitForJob(ticket);

    // Busy time starts at the later of submission and the previous frame's end, so overlapping
    // frames are not counted twice: A submitted at tick 100 ending at 300, then B submitted at 150
    // ending at 420, give B 120 ticks.
    const int64_t start = slot.submitTime > engine.lastFrameEnd ? slot.submitTime : engine.lastFrameEnd;
    const int64_t jobEnd = engine.pool.jobEndTime(ticket);
    const int64_t end = jobEnd > start ? jobEnd : start;
    engine.lastFrameEnd = end;
    engine.oldestSlot = (engine.oldestSlot + 1) % 2;
    engine.inFlight -= 1;

    const double f = counterFrequency();
    FrameResult result;
    result.busySeconds = static_cast<double>(end - start) / f;
    result.pixelCount = slot.pixelCount;
    result.width = slot.width;
    result.height = slot.height;
    result.rowPitch = slot.job.rowPitch;
    // Points into the slot's buffer or the caller's storage; the slot is reused by later
    // submissions.
    result.pixels = slot.job.pixels;
    result.submitMilliseconds = static_cast<double>(slot.submitTime - engine.createdAt) * 1000.0 / f;
    return result;
}

void renderTileItem(const JobDesc*, int32_t item, void* user) {
    const auto* job = static_cast<const TileJob*>(user);
    // A raised abort flag skips the remaining items without rendering them.
    if (job->abortFlag->load(std::memory_order_relaxed)) return;
    const int32_t k = item % job->tileCount;
    const int32_t tile = job->tileList ? job->tileList[k] : k;
    // With 80 tiles across and no tile list, item 165 renders tile 165 at column 5, row 2.
    job->entry(kTileSize, tile, tile % job->tilesAcross, tile / job->tilesAcross, job->paddedWidth,
               job->paddedHeight, job->rowPitch, job->pixels, job->time, job->frameNumber, job->camera);
}
