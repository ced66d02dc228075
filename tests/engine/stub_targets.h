#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kernel/camera_pose.h"

// Stand-ins for the kernel builds: every build's record calls these, which count their calls,
// record what was bound and paint each tile with a colour derived from the tile, time and camera.
namespace stub {

struct UniformsCall {
    int target;
    float x, y;
    int tilesUnfinished;  // tiles of earlier frames still running when the globals were rewritten
};

struct BindCall {
    int target, slot, width, height, bytesPerTexel, rowPitch;
    const void* data;
};

struct Record {
    std::vector<UniformsCall> uniforms;  // written under the engine's binding mutex
    std::vector<BindCall> binds;
    std::atomic<int> tileCalls[8]{};
    std::atomic<int> adaptiveCalls[8]{};
    std::atomic<int> cameraCalls{0};
    std::atomic<int> tilesStarted{0};
    std::atomic<int> tilesFinished{0};
    std::atomic<int> tileHits[4096]{};   // renders per tile index
    std::atomic<int> tileDelayMs{0};     // every tile sleeps this long
    std::atomic<bool> gate{false};       // while set, tiles wait before painting
};

Record& record();
void reset();

// The colour a tile is painted with; the top byte names the target (and adaptive adds 8).
uint32_t tileColour(int target, bool adaptive, int tileX, int tileY, float time, const CameraPose* camera);

// The pose the stand-in sceneCamera returns for a time.
CameraPose flightPose(float time);

}  // namespace stub
