#include "engine/target_tables.h"

const char* const TargetNames[kTargetCount] = {
    "scalar", "sse2", "sse4", "avx", "avx2", "avx512skx", "avx512icl", "avx512spr",
};

const InstructionSetInfo InstructionSetLevels[kInstructionSetLevelCount] = {
    {0, "Scalar"}, {1, "SSE2"}, {2, "SSE4.1"}, {3, "AVX"}, {4, "AVX2"}, {5, "AVX-512"},
};

// Only slot 2 is carried; the other rows hold their slots for scenes this program leaves out,
// and every build's entries for them are null, so their textures are never read.
const SceneInfo Scenes[kSceneSlotCount] = {
    {"Amber Dunes", {}, false},
    {"Basalt Shore", {}, false},
    {"Zendrel Pelmor", {"TEXTURE_PELMOR_ROCK", "TEXTURE_PELMOR_SAND", nullptr, nullptr}, true},
    {"Cinder Ridge", {}, false},
    {"Drift Ice", {}, false},
    {"Ember Marsh", {}, false},
    {"Fern Hollow", {}, false},
    {"Granite Steps", {}, false},
    {"Harbour Fog", {}, false},
    {"Iron Canyon", {}, false},
    {"Jade Lagoon", {}, false},
    {"Kelp Forest", {}, false},
    {"Lava Plain", {}, false},
    {"Moss Caves", {}, false},
    {"Night Tundra", {}, false},
    {"Opal Falls", {}, false},
    {"Pine Terraces", {}, false},
    {"Quartz Arch", {}, false},
    {"Rain Delta", {}, false},
    {"Salt Flats", {}, false},
};
