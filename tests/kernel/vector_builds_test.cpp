// The vector builds' frames: against the reference build within a measured tolerance (the unfused
// ones within a level), the three AVX-512 builds against each other bit for bit, through the render engine by target name, the
// check's camera comparisons, and lane independence of the pixel main.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/check_compare.h"
#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "tests/kernel/sse_test_support.h"
#include "tests/kernel/vector_test_support.h"

namespace {

using zp_vector_test::compareFrames;
using zp_vector_test::buildFrame;
using zp_vector_test::directFrame;
using zp_vector_test::engineFrame;
using zp_vector_test::FrameDifference;
using zp_vector_test::VectorBuild;
using zp_vector_test::vectorBuilds;

constexpr int kWidth = 192, kHeight = 112;
constexpr float kTimes[] = {0.0f, 30.0f, 47.5f, 92.5f, 137.5f};

std::vector<uint32_t> scalarFrame(float time) {
    return directFrame(zp_kernel_scalar::setUniforms, zp_kernel_scalar::bindTexture, zp_kernel_scalar::renderTile, kWidth, kHeight, time);
}

TEST(VectorBuilds, RecordsBindTheBuildsEntries) {
    for (const VectorBuild& b : vectorBuilds()) {
        const CompiledTarget& record = CompiledTargets[b.targetIndex];
        EXPECT_STREQ(TargetNames[b.targetIndex], b.name);
        EXPECT_EQ(record.renderTile[kSceneSlotPelmor], b.renderTile) << b.name;
        EXPECT_EQ(record.renderTileAdaptive[kSceneSlotPelmor], b.renderTileAdaptive) << b.name;
        EXPECT_EQ(record.sceneCamera[kSceneSlotPelmor], b.sceneCamera) << b.name;
        EXPECT_EQ(record.setUniforms, b.setUniforms) << b.name;
        for (int slot = 0; slot < kSceneSlotCount; ++slot) {
            if (slot != kSceneSlotPelmor) {
                EXPECT_EQ(record.renderTile[slot], nullptr) << b.name << " slot " << slot;
            }
        }
    }
}

// Tolerance against the reference, measured on these 192×112 frames (the same for all four builds,
// whose full-frame samples differ from one another only in the power rule's halves): 100 %,
// 99.64 %, 99.53 %, 99.77 % and 99.34 % of pixels within 2 levels per channel at 0, 30, 47.5,
// 92.5 and 137.5 s; at most 19 pixels (0.09 %) beyond 16 levels and 8 (0.04 %) beyond 32, scattered
// single pixels where a march or shadow step within rounding of its threshold decides the other
// way. With the reference's rounding and maths the same backends give the reference's bits
// (vector_rounding_test.cpp), so these differences are the fused multiply-adds' and the inline
// maths' alone. The unfused AVX build is held closer below.
TEST(VectorBuilds, FramesAgreeWithTheReferenceWithinTolerance) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (float time : kTimes) {
            const std::vector<uint32_t> reference = scalarFrame(time);
            const std::vector<uint32_t> frame = buildFrame(b, false, kWidth, kHeight, time);
            const FrameDifference d = compareFrames(reference, frame);
            const double share = static_cast<double>(d.within2) / static_cast<double>(d.pixels);
            RecordProperty(std::string(b.name) + "_t" + std::to_string(static_cast<int>(time * 10)) + "_within2",
                           std::to_string(share));
            EXPECT_GE(share, 0.99) << b.name << " at " << time << "s, largest " << d.largest;
            EXPECT_LE(d.beyond16, d.pixels / 500) << b.name << " at " << time << "s";
            EXPECT_LE(d.beyond32, d.pixels / 2000) << b.name << " at " << time << "s";
            EXPECT_FALSE(d.alphaDiffers) << b.name;
        }
    }
}

// The unfused builds differ from the reference only through their own powf, expf and logf, which
// differ from the C library's in the last bits (with the C library's they give the reference's
// bits, vector_rounding_test.cpp). Measured: no pixel on these five 192×112 frames; on ten 640×360
// frames along the flight, at most one pixel per frame, by one level. Held to one level and 4 pixels.
TEST(VectorBuilds, UnfusedBuildsAgreeWithTheReferenceWithinALevel) {
    std::vector<VectorBuild> unfused = zp_vector_test::sseBuilds();
    unfused.push_back(vectorBuilds()[4]);
    ASSERT_STREQ(unfused.back().name, "avx");
    for (float time : kTimes) {
        const std::vector<uint32_t> reference = scalarFrame(time);
        for (const VectorBuild& b : unfused) {
            if (!zp_vector_test::processorRunsCode(b)) continue;
            const std::vector<uint32_t> frame = buildFrame(b, false, kWidth, kHeight, time);
            size_t differing = 0;
            for (size_t i = 0; i < frame.size(); ++i) differing += frame[i] != reference[i];
            EXPECT_LE(compareFrames(reference, frame).largest, 1) << b.name << " at " << time << "s";
            EXPECT_LE(differing, 4u) << b.name << " at " << time << "s";
        }
    }
}

TEST(VectorBuilds, TheThreeAvx512BuildsGiveTheSameBits) {
    const VectorBuild& skx = vectorBuilds()[1];
    ZP_SKIP_UNLESS_RUNS_CODE(skx);
    for (float time : kTimes)
        for (bool adaptive : {false, true}) {
            auto frameOf = [&](const VectorBuild& b) { return buildFrame(b, adaptive, kWidth, kHeight, time); };
            const std::vector<uint32_t> first = frameOf(skx);
            for (size_t i = 2; i < vectorBuilds().size(); ++i) {
                const VectorBuild& other = vectorBuilds()[i];
                if (other.probe().width != 32 || !zp_vector_test::processorRunsCode(other)) continue;
                EXPECT_EQ(frameOf(other), first) << other.name << " at " << time << (adaptive ? "s adaptive" : "s");
            }
        }
}

TEST(VectorBuilds, CamerasAgreeWithTheReference) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (float time : kTimes) {
            CameraPose reference, pose;
            zp_kernel_scalar::sceneCamera(time, &reference);
            b.sceneCamera(time, &pose);
            EXPECT_EQ(pose.position[2], reference.position[2]) << b.name << " at " << time;
            const float* r[4] = {reference.position, reference.forward, reference.right, reference.up};
            const float* p[4] = {pose.position, pose.forward, pose.right, pose.up};
            for (int v = 0; v < 4; ++v)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[v][c], r[v][c], 1e-5f * std::max(1.0f, std::fabs(r[v][c]))) << v << "," << c;
        }
    }
}

TEST(VectorBuilds, EngineFramesEqualTheEntriesCalledDirectly) {
    RenderEngineHandle engine = createRenderEngine();
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::engineSelects(b)) continue;
        for (bool adaptive : {false, true}) {
            const std::vector<uint32_t> viaEngine = engineFrame(*engine, b.name, kWidth, kHeight, 47.5, adaptive, nullptr);
            // No frame is in flight: the build's globals hold the engine's binding, which the
            // direct calls repeat (same resolution).
            const std::vector<uint32_t> direct =
                directFrame(b.setUniforms, nullptr, adaptive ? b.renderTileAdaptive : b.renderTile, kWidth, kHeight, 47.5f);
            EXPECT_EQ(viaEngine, direct) << b.name << (adaptive ? " adaptive" : "");
        }
    }
}

// The check's comparisons of the scene's own camera with the same pose passed back as an override.
TEST(VectorBuilds, CheckComparisonsPassThroughTheEngine) {
    RenderEngineHandle engine = createRenderEngine();
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::engineSelects(b)) continue;
        CameraPose scenePose;
        b.sceneCamera(static_cast<float>(kCheckSceneTime), &scenePose);
        auto still = [&](const CameraPose* camera) {
            return engineFrame(*engine, b.name, kCheckWidth, kCheckHeight, kCheckSceneTime, true, camera);
        };
        const std::vector<uint32_t> own = still(nullptr);
        const std::vector<uint32_t> passed = still(&scenePose);
        const std::vector<uint32_t> again = still(nullptr);
        const StillDifference a = compareStills(own, passed);
        EXPECT_LT(a.pixels, static_cast<int64_t>(own.size()) / 1000) << b.name;
        EXPECT_LE(a.largestByteDifference, 2) << b.name;
        EXPECT_EQ(compareStills(own, again).pixels, 0) << b.name;
    }
}

// A lane's colour does not depend on what the other lanes hold. The one exception is the power
// rule: a half whose vignette base is negative goes whole to powf, so garbage in a lane's own
// half may move it in the last bits.
TEST(VectorBuilds, PixelMainLanesAreIndependentOfOtherLanes) {
    const float garbage[] = {NAN, INFINITY, -INFINITY, -1.0e30f, 1.0e30f, -5.0f, 1.0e7f, 0.0f};
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        const int w = p.width, half = w / 2;
        b.setUniforms(static_cast<float>(kWidth), static_cast<float>(kHeight));
        zp_vector_test::bindTestTextures(b.bindTexture);
        std::vector<float> fx(w), fy(w), clean(4 * w), mixed(4 * w);
        for (int i = 0; i < w; ++i) {
            fx[i] = 3.5f + 11.0f * static_cast<float>(i);
            fy[i] = 5.5f + 3.0f * static_cast<float>(i);
        }
        p.shadeScene(92.5f, fx.data(), fy.data(), clean.data());
        for (int keep : {0, half - 1, half, w - 1}) {
            for (bool sameHalf : {false, true}) {
                std::vector<float> gx = fx, gy = fy;
                for (int i = 0; i < w; ++i) {
                    if (i == keep || ((i < half) == (keep < half)) != sameHalf) continue;
                    gx[i] = garbage[i % 8];
                    gy[i] = garbage[(i + 3) % 8];
                }
                p.shadeScene(92.5f, gx.data(), gy.data(), mixed.data());
                for (int c = 0; c < 4; ++c) {
                    const float want = clean[c * w + keep], got = mixed[c * w + keep];
                    if (sameHalf)
                        EXPECT_NEAR(got, want, 1e-5f) << b.name << " lane " << keep << " channel " << c;
                    else
                        EXPECT_EQ(std::memcmp(&got, &want, 4), 0) << b.name << " lane " << keep << " channel " << c;
                }
            }
        }
    }
}

}  // namespace
