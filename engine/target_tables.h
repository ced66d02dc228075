#pragma once

#include <cstdint>

#include "kernel/tile_entry.h"

constexpr int kTargetCount = 8;          // compiled-target records: scalar .. avx512spr
constexpr int kSceneSlotCount = 20;      // scene slots of every record and of the scene table
constexpr int kTextureSlotCount = 4;     // texture slots of every kernel build
constexpr int kInstructionSetLevelCount = 6;
constexpr int kSceneSlotPelmor = 2;      // the one scene this program carries

// One kernel build's entries. A null scene entry means the build leaves that scene out.
struct CompiledTarget {
    SetUniformsEntry setUniforms;
    BindTextureEntry bindTexture;
    ClearTextureEntry clearTexture;
    TileEntry renderTile[kSceneSlotCount];
    TileEntry renderTileAdaptive[kSceneSlotCount];
    SceneCameraEntry sceneCamera[kSceneSlotCount];
};

// Indexed by compiled-target index; defined by the product's kernel builds (or a test's stand-ins).
extern const CompiledTarget CompiledTargets[kTargetCount];

// "scalar", "sse2", "sse4", "avx", "avx2", "avx512skx", "avx512icl", "avx512spr".
extern const char* const TargetNames[kTargetCount];

struct InstructionSetInfo {
    int32_t level;
    const char* displayName;
};

// The levels a frame request can ask for; level 5 stands for the best AVX-512 build present.
extern const InstructionSetInfo InstructionSetLevels[kInstructionSetLevelCount];

struct SceneInfo {
    const char* title;
    const char* textures[kTextureSlotCount];  // RCDATA resource names per texture slot; null = none
    bool topDown;                             // texture rows are stored top row first
};

extern const SceneInfo Scenes[kSceneSlotCount];
