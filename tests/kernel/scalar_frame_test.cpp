// Frames that name "scalar", end to end through the render engine and the compiled-target table.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "kernel/kernel_entries.h"
#include "tests/kernel/vector_test_support.h"

namespace {

// The frame as the entries draw it when called directly, tile by tile, at the padded size.
std::vector<uint32_t> directFrame(int paddedWidth, int paddedHeight, float time, bool adaptive) {
    const TileEntry entry = adaptive ? zp_kernel_scalar::renderTileAdaptive : zp_kernel_scalar::renderTile;
    return zp_vector_test::directFrame(zp_kernel_scalar::setUniforms, nullptr, entry, paddedWidth, paddedHeight, time);
}

TEST(ScalarFrames, RecordBindsTheSceneEntries) {
    const CompiledTarget& scalar = CompiledTargets[0];
    EXPECT_EQ(scalar.renderTile[kSceneSlotPelmor], &zp_kernel_scalar::renderTile);
    EXPECT_EQ(scalar.renderTileAdaptive[kSceneSlotPelmor], &zp_kernel_scalar::renderTileAdaptive);
    EXPECT_EQ(scalar.sceneCamera[kSceneSlotPelmor], &zp_kernel_scalar::sceneCamera);
    CameraPose pose;
    scalar.sceneCamera[kSceneSlotPelmor](0.0f, &pose);
    EXPECT_EQ(pose.position[1], 3.25f);
}

TEST(ScalarFrames, EngineFramesEqualTheEntriesCalledDirectly) {
    constexpr int kWidth = 96, kHeight = 40, kPaddedHeight = 48;
    RenderEngineHandle engine = createRenderEngine();
    for (float time : {47.5f, 137.5f}) {
        for (bool adaptive : {false, true}) {
            FrameRequest r;
            r.sceneSlot = kSceneSlotPelmor;
            r.targetName = "scalar";
            r.width = kWidth;
            r.height = kHeight;
            r.time = time;
            r.adaptive = adaptive;
            submitFrame(*engine, r);
            const FrameResult f = waitFrame(*engine);
            ASSERT_EQ(f.rowPitch, kWidth * 4);
            std::vector<uint32_t> frame(kWidth * kPaddedHeight);
            std::memcpy(frame.data(), f.pixels, frame.size() * 4);

            // No frame is in flight: the build's globals hold the engine's binding, which the
            // direct calls repeat (same resolution).
            const std::vector<uint32_t> direct = directFrame(kWidth, kPaddedHeight, time, adaptive);
            EXPECT_EQ(frame, direct) << "time " << time << (adaptive ? " adaptive" : "");
            // Every pixel is opaque, and the top row shows sky rather than black.
            for (uint32_t p : direct) ASSERT_EQ(p >> 24, 0xFFu);
            EXPECT_NE(direct[(kHeight - 1) * kWidth + kWidth / 2] & 0xFFFFFFu, 0u);
        }
    }
}

}  // namespace
