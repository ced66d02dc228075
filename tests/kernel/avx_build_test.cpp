// The AVX build against the reference. Nothing in it is fused; with the C library's powf, expf
// and logf lane by lane (its test-only variant) its frames are the reference's bit for bit
// (vector_rounding_test.cpp), and its adaptive frames, whose statistic judges 16 samples, are
// those of the AVX2 walk with the reference's rounding. Its own 8-lane routines work lane by lane
// too, so no lane depends on another.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/kernel/vector_test_support.h"

ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx_reference_rounding)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx2_reference_rounding)

namespace {

using zp_vector_test::directFrame;
using zp_vector_test::VectorBuild;

constexpr int kWidth = 192, kHeight = 112;
constexpr float kTimes[] = {0.0f, 30.0f, 47.5f, 92.5f, 137.5f};

const VectorBuild& avxBuild() {
    for (const VectorBuild& b : zp_vector_test::vectorBuilds())
        if (std::strcmp(b.name, "avx") == 0) return b;
    static const VectorBuild none{};
    return none;
}

// The same 16-sample walk and statistic, the same unfused arithmetic and C maths: the same bits,
// blocks stopped early included.
TEST(AvxBuild, AdaptiveFramesEqualTheAvx2WalkWithReferenceRounding) {
    const VectorBuild& avx = avxBuild();
    ZP_SKIP_UNLESS_RUNS_CODE(avx);
    if (processorTargetLevel() < 4) GTEST_SKIP() << "the AVX2 walk cannot run on this processor";
    namespace c = zp_kernel_avx_reference_rounding;
    for (float time : kTimes) {
        const std::vector<uint32_t> twin =
            directFrame(zp_kernel_avx2_reference_rounding::setUniforms, zp_kernel_avx2_reference_rounding::bindTexture,
                        zp_kernel_avx2_reference_rounding::renderTileAdaptive, kWidth, kHeight, time);
        const std::vector<uint32_t> frame = directFrame(c::setUniforms, c::bindTexture, c::renderTileAdaptive, kWidth, kHeight, time);
        EXPECT_TRUE(frame == twin) << "at " << time << "s";
        // The adaptive frame does skip work: it is not the full frame everywhere.
        if (time == 92.5f) {
            const std::vector<uint32_t> full = directFrame(c::setUniforms, nullptr, c::renderTile, kWidth, kHeight, time);
            EXPECT_FALSE(frame == full);
        }
    }
}

// With the maths lane by lane, no lane of the pixel main depends on any other lane, in its own
// half or the other, to the last bit.
TEST(AvxBuild, PixelMainLanesAreIndependentToTheLastBit) {
    const VectorBuild& avx = avxBuild();
    ZP_SKIP_UNLESS_RUNS_CODE(avx);
    const float garbage[] = {NAN, INFINITY, -INFINITY, -1.0e30f, 1.0e30f, -5.0f, 1.0e7f, 0.0f};
    const VectorProbe& p = avx.probe();
    ASSERT_EQ(p.width, 16);
    avx.setUniforms(static_cast<float>(kWidth), static_cast<float>(kHeight));
    zp_vector_test::bindTestTextures(avx.bindTexture);
    float fx[16], fy[16], clean[64], mixed[64];
    for (int i = 0; i < 16; ++i) {
        fx[i] = 3.5f + 11.0f * static_cast<float>(i);
        fy[i] = 5.5f + 3.0f * static_cast<float>(i);
    }
    for (float time : {47.5f, 92.5f}) {
        p.shadeScene(time, fx, fy, clean);
        for (int keep = 0; keep < 16; ++keep) {
            float gx[16], gy[16];
            for (int i = 0; i < 16; ++i) {
                gx[i] = i == keep ? fx[i] : garbage[i % 8];
                gy[i] = i == keep ? fy[i] : garbage[(i + 3) % 8];
            }
            p.shadeScene(time, gx, gy, mixed);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(std::memcmp(&mixed[c * 16 + keep], &clean[c * 16 + keep], 4), 0)
                    << "lane " << keep << " channel " << c << " at " << time << "s";
        }
    }
}

// A point's distance is the same whether its batch has all 16 samples active or only its own,
// whatever the other samples hold, for early-out thresholds from none to the march's.
TEST(AvxBuild, DistancesDependOnlyOnTheirOwnSampleAndBit) {
    const VectorBuild& avx = avxBuild();
    ZP_SKIP_UNLESS_RUNS_CODE(avx);
    const VectorProbe& p = avx.probe();
    const float garbage[] = {NAN, INFINITY, -INFINITY, -1.0e30f, 1.0e30f, -5.0f, 1.0e7f, 0.0f};
    float clean[48];
    for (int i = 0; i < 16; ++i) {
        clean[i] = -40.0f + 5.5f * static_cast<float>(i);               // x
        clean[16 + i] = -1.0f + 1.25f * static_cast<float>(i % 7);      // y: below, at and above the ground
        clean[32 + i] = 3.0f + 7.0f * static_cast<float>((i * 5) % 16);  // z
    }
    int32_t all[16], one[16];
    for (int i = 0; i < 16; ++i) all[i] = 1;
    for (float threshold : {0.0f, 0.17f, 0.8f, 1.0f}) {
        float together[16];
        p.distance(clean, threshold, all, together);
        for (int keep = 0; keep < 16; ++keep) {
            float mixed[48], alone[16];
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 16; ++i) mixed[16 * c + i] = i == keep ? clean[16 * c + i] : garbage[(i + c) % 8];
            for (int i = 0; i < 16; ++i) one[i] = i == keep;
            p.distance(mixed, threshold, one, alone);
            EXPECT_EQ(std::memcmp(&alone[keep], &together[keep], 4), 0)
                << "sample " << keep << " threshold " << threshold << ": " << alone[keep] << " vs " << together[keep];
            p.distance(mixed, threshold, all, alone);
            EXPECT_EQ(std::memcmp(&alone[keep], &together[keep], 4), 0) << "sample " << keep << " among garbage";
        }
    }
}

}  // namespace
