/*
 * Supplies the CompiledTargets table used by the engine tests. Eight records are built by
 * stubRecord<T>, whose entry points log to one global Record instead of rendering. Tile functions
 * count calls, honour the gate and the delay, then fill their tile with tileColour so a test can
 * predict every pixel. setUniforms and bindTexture append what they receive, and setUniforms also
 * notes how many tiles were mid-run at that moment.
 */
#include "tests/engine/stub_targets.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "engine/target_tables.h"

namespace stub {

namespace {
Record gRecord;
}

Record& record() { return gRecord; }

// Clears every list and counter and opens the gate. It does not replace the Record, so its address
// stays the same across engines.
void reset() {
    Record& r = gRecord;
    r.uniforms.clear();
    r.binds.clear();
    for (auto& c : r.tileCalls) c = 0;
    for (auto& c : r.adaptiveCalls) c = 0;
    for (auto& c : r.tileHits) c = 0;
    r.cameraCalls = 0;
    r.tilesStarted = 0;
    r.tilesFinished = 0;
    r.tileDelayMs = 0;
    r.gate = false;
}

// time enters by its bit pattern, and the camera by position[0] × 16 truncated. For example,
// target 0, not adaptive, tile (1, 0), time 0 and no camera gives 1 × 7 = 7.
uint32_t tileColour(int target, bool adaptive, int tileX, int tileY, float time, const CameraPose* camera) {
    uint32_t bits;
    std::memcpy(&bits, &time, 4);
    const uint32_t cam = camera ? static_cast<uint32_t>(camera->position[0] * 16.0f) : 0u;
    const uint32_t mixed = (static_cast<uint32_t>(tileX) * 7u + static_cast<uint32_t>(tileY) * 131u + bits + cam * 977u);
    return static_cast<uint32_t>(target + (adaptive ? 8 : 0)) << 24 | (mixed & 0xFFFFFFu);
}

CameraPose flightPose(float time) {
    return CameraPose{{0.0f, 3.25f, time}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
}

namespace {

// Counts are raised before the gate wait, so tilesStarted includes tiles still held at the gate.
// The tile is painted at tileX × tileSize texels across and tileY × tileSize rows down, with
// rowPitch in bytes.
template <int T, bool Adaptive>
void paintTile(int32_t tileSize, int32_t tileIndex, int32_t tileX, int32_t tileY, int32_t, int32_t,
               int32_t rowPitch, uint32_t* pixels, float time, int32_t, const CameraPose* camera) {
    Record& r = gRecord;
    r.tilesStarted.fetch_add(1);
    (Adaptive ? r.adaptiveCalls : r.tileCalls)[T].fetch_add(1);
    // tileHits has 4096 slots; indices outside that range are counted nowhere.
    if (tileIndex >= 0 && tileIndex < 4096) r.tileHits[tileIndex].fetch_add(1);
    while (r.gate.load()) Sleep(1);
    if (const int delay = r.tileDelayMs.load()) Sleep(static_cast<DWORD>(delay));
    const uint32_t colour = tileColour(T, Adaptive, tileX, tileY, time, camera);
    for (int32_t y = 0; y < tileSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                                static_cast<int64_t>(tileY * tileSize + y) * rowPitch);
        for (int32_t x = 0; x < tileSize; ++x) row[tileX * tileSize + x] = colour;
    }
    r.tilesFinished.fetch_add(1);
}

template <int T>
void setUniforms(float x, float y) {
    Record& r = gRecord;
    // tilesUnfinished is started minus finished at the moment the uniforms are rewritten.
    r.uniforms.push_back({T, x, y, r.tilesStarted.load() - r.tilesFinished.load()});
}

template <int T>
void bindTexture(int32_t slot, int32_t width, int32_t height, int32_t bytesPerTexel, int32_t rowPitch,
                 const void* data) {
    gRecord.binds.push_back({T, slot, width, height, bytesPerTexel, rowPitch, data});
}

template <int T>
void clearTexture(int32_t) {}

template <int T>
void sceneCamera(float time, CameraPose* out) {
    gRecord.cameraCalls.fetch_add(1);
    *out = flightPose(time);
}

// Scene slot 2 is complete; slot 3 renders but has no camera of its own.
template <int T>
constexpr CompiledTarget stubRecord() {
    CompiledTarget t{};
    t.setUniforms = setUniforms<T>;
    t.bindTexture = bindTexture<T>;
    t.clearTexture = clearTexture<T>;
    t.renderTile[kSceneSlotPelmor] = paintTile<T, false>;
    t.renderTileAdaptive[kSceneSlotPelmor] = paintTile<T, true>;
    t.sceneCamera[kSceneSlotPelmor] = sceneCamera<T>;
    t.renderTile[3] = paintTile<T, false>;
    t.renderTileAdaptive[3] = paintTile<T, true>;
    return t;
}

}  // namespace
}  // namespace stub

// The index of each record becomes its T, so the target number in colours and uniforms equals its
// position in TargetNames.
const CompiledTarget CompiledTargets[kTargetCount] = {
    stub::stubRecord<0>(), stub::stubRecord<1>(), stub::stubRecord<2>(), stub::stubRecord<3>(),
    stub::stubRecord<4>(), stub::stubRecord<5>(), stub::stubRecord<6>(), stub::stubRecord<7>(),
};
