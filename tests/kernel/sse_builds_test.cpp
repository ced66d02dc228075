// The SSE2 and SSE4.1 builds' frames and pixel main: the two builds give the same bits; through
// the render engine by target name; lanes independent of one another; gathers that read nothing
// for inactive lanes. Their frames against the reference are in vector_builds_test.cpp (their own
// maths) and vector_rounding_test.cpp (the C library's, bit for bit).

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "tests/kernel/sse_test_support.h"

namespace {

using zp_vector_test::buildFrame;
using zp_vector_test::directFrame;
using zp_vector_test::sseBuilds;
using zp_vector_test::VectorBuild;

constexpr int kWidth = 192, kHeight = 112;
constexpr float kTimes[] = {0.0f, 30.0f, 47.5f, 92.5f, 137.5f};

TEST(SseBuilds, RecordsBindTheBuildsEntries) {
    for (const VectorBuild& b : sseBuilds()) {
        const CompiledTarget& record = CompiledTargets[b.targetIndex];
        EXPECT_STREQ(TargetNames[b.targetIndex], b.name);
        EXPECT_EQ(record.renderTile[kSceneSlotPelmor], b.renderTile) << b.name;
        EXPECT_EQ(record.renderTileAdaptive[kSceneSlotPelmor], b.renderTileAdaptive) << b.name;
        EXPECT_EQ(record.sceneCamera[kSceneSlotPelmor], b.sceneCamera) << b.name;
        EXPECT_EQ(record.setUniforms, b.setUniforms) << b.name;
        EXPECT_EQ(record.bindTexture, b.bindTexture) << b.name;
        EXPECT_EQ(b.probe().width, 8) << b.name;
    }
}

// Same routines, same instructions where results could differ: the same bits, full and adaptive.
TEST(SseBuilds, Sse2AndSse4GiveTheSameBits) {
    const VectorBuild& sse2 = sseBuilds()[0];
    const VectorBuild& sse4 = sseBuilds()[1];
    ZP_SKIP_UNLESS_RUNS_CODE(sse4);
    for (float time : kTimes)
        for (bool adaptive : {false, true}) {
            auto frameOf = [&](const VectorBuild& b) { return buildFrame(b, adaptive, kWidth, kHeight, time); };
            EXPECT_TRUE(frameOf(sse2) == frameOf(sse4)) << "at " << time << (adaptive ? "s adaptive" : "s");
        }
}

TEST(SseBuilds, CamerasEqualTheReference) {
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (float time : kTimes) {
            CameraPose reference, pose;
            zp_kernel_scalar::sceneCamera(time, &reference);
            b.sceneCamera(time, &pose);
            EXPECT_EQ(std::memcmp(&pose, &reference, sizeof pose), 0) << b.name << " at " << time;
        }
    }
}

TEST(SseBuilds, EngineFramesEqualTheEntriesCalledDirectly) {
    RenderEngineHandle engine = createRenderEngine();
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::engineSelects(b)) continue;
        for (bool adaptive : {false, true}) {
            const std::vector<uint32_t> viaEngine = zp_vector_test::engineFrame(*engine, b.name, kWidth, kHeight, 92.5, adaptive, nullptr);
            // No frame is in flight: the build's globals hold the engine's binding.
            const std::vector<uint32_t> direct =
                directFrame(b.setUniforms, nullptr, adaptive ? b.renderTileAdaptive : b.renderTile, kWidth, kHeight, 92.5f);
            EXPECT_EQ(viaEngine, direct) << b.name << (adaptive ? " adaptive" : "");
        }
    }
}

// A lane's colour does not depend on what the other lanes hold, in its own half or the other:
// every routine works lane by lane.
TEST(SseBuilds, PixelMainLanesAreIndependentOfOtherLanes) {
    const float garbage[] = {NAN, INFINITY, -INFINITY, -1.0e30f, 1.0e30f, -5.0f, 1.0e7f, 0.0f};
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        b.setUniforms(static_cast<float>(kWidth), static_cast<float>(kHeight));
        zp_vector_test::bindTestTextures(b.bindTexture);
        for (float time : {47.5f, 92.5f}) {
            float fx[8], fy[8], clean[32], mixed[32];
            for (int i = 0; i < 8; ++i) {
                fx[i] = 3.5f + 23.0f * static_cast<float>(i);
                fy[i] = 5.5f + 13.0f * static_cast<float>(i);
            }
            p.shadeScene(time, fx, fy, clean);
            for (int keep = 0; keep < 8; ++keep) {
                float gx[8], gy[8];
                for (int i = 0; i < 8; ++i) {
                    gx[i] = i == keep ? fx[i] : garbage[i];
                    gy[i] = i == keep ? fy[i] : garbage[(i + 3) % 8];
                }
                p.shadeScene(time, gx, gy, mixed);
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(std::memcmp(&mixed[c * 8 + keep], &clean[c * 8 + keep], 4), 0)
                        << b.name << " at " << time << "s, lane " << keep << " channel " << c;
            }
        }
    }
}

// A texture placed against a no-access page: lanes outside the mask point into that page and
// must read nothing (a read would fault) and come back as 0.
TEST(SseBuilds, GathersReadNothingForInactiveLanes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    uint8_t* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
    uint32_t* texels = reinterpret_cast<uint32_t*>(block + page) - 64;
    for (uint32_t i = 0; i < 64; ++i) texels[i] = 0x5A000000u + i;

    // Masks: none, one lane in either half, alternating, all.
    const uint32_t masks[] = {0x00u, 0x01u, 0x80u, 0x55u, 0xF0u, 0xFFu};
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (uint32_t mask : masks) {
            int32_t index[8], active[8];
            uint32_t out[8];
            for (int i = 0; i < 8; ++i) {
                active[i] = (mask >> i) & 1;
                index[i] = active[i] ? (7 * i + 3) % 64 : 64 + 100 * i;  // inactive: inside the no-access page
                out[i] = 0xFFFFFFFFu;
            }
            b.probe().gather(texels, index, active, out);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(out[i], active[i] ? texels[index[i]] : 0u) << b.name << " mask " << mask << " lane " << i;
        }
        // A negative index reads below the base.
        int32_t index[8] = {0, 0, 0, 0, 0, -1, 0, 0}, active[8] = {0, 0, 0, 0, 0, 1, 0, 0};
        uint32_t out[8];
        b.probe().gather(texels + 1, index, active, out);
        EXPECT_EQ(out[5], texels[0]) << b.name;
    }
    VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
