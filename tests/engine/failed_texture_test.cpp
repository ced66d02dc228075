#include <gtest/gtest.h>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "tests/engine/stub_targets.h"

namespace {

// This program's rock texture is corrupt and its sand texture empty: the scene still renders,
// with the zero texel in both slots and no error.
TEST(FailedTextures, BindTheZeroTexelSilently) {
    stub::reset();
    RenderEngineHandle engine = createRenderEngine();
    FrameRequest r;
    r.sceneSlot = kSceneSlotPelmor;
    r.targetName = "scalar";
    r.width = 16;
    r.height = 16;
    submitFrame(*engine, r);
    const FrameResult f = waitFrame(*engine);
    EXPECT_EQ(f.pixelCount, 256);
    const auto& binds = stub::record().binds;
    ASSERT_EQ(binds.size(), 4u);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(binds[slot].slot, slot);
        EXPECT_EQ(binds[slot].width, 1);
        EXPECT_EQ(binds[slot].height, 1);
        EXPECT_EQ(binds[slot].bytesPerTexel, 4);
        EXPECT_EQ(binds[slot].rowPitch, 4);
        EXPECT_EQ(binds[slot].data, zeroTexels);
    }
}

}  // namespace
