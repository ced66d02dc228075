// Frame constants: the sun, light and sky at stated times, the wave table, the texture fast-path
// flag, and when a thread's record is rebuilt.

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/frame/frame_constants_build.h"
#include "kernel/kernel_entries.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;

void expectNear3(const float* v, float x, float y, float z, float tolerance, const char* what) {
    EXPECT_NEAR(v[0], x, tolerance) << what;
    EXPECT_NEAR(v[1], y, tolerance) << what;
    EXPECT_NEAR(v[2], z, tolerance) << what;
}

// The slots are static and never bound, so every call sees the same empty textures at 640×360.
FrameConstants build(float time, const CameraPose* override = nullptr) {
    static TextureSlot slots[4] = {};
    FrameConstants fc{};
    buildFrameConstants<B>(fc, time, 640.0f, 360.0f, override, slots);
    return fc;
}

// At 47.5 s the day factor is fully 1 and the twilight factor 0, and the light takes the sun's
// direction and colour unchanged.
TEST(FrameConstants, MiddayAt47Point5) {
    const FrameConstants fc = build(47.5f);
    expectNear3(fc.sunDirection, 0.57358f, 0.81915f, 0.0f, 1e-5f, "sun");
    EXPECT_EQ(fc.dayFactor, 1.0f);
    EXPECT_EQ(fc.twilightFactor, 0.0f);
    EXPECT_EQ(fc.lightIntensity, 1.0f);
    expectNear3(fc.lightColor, 1.0f, 0.9f, 0.72f, 1e-6f, "light colour");
    expectNear3(fc.lightDirection, fc.sunDirection[0], fc.sunDirection[1], fc.sunDirection[2], 0.0f, "light");
    expectNear3(fc.skyZenithColor, 0.12f, 0.27f, 0.62f, 1e-7f, "zenith");
    expectNear3(fc.skyHorizonColor, 0.58f, 0.68f, 0.8f, 1e-7f, "horizon");
    expectNear3(fc.skyLightColor, 1.0f, 1.0f, 1.0f, 0.0f, "sky light");
    // The disc lies 141 units along the light direction from the camera: 0.57358 × 141 + 7.949
    // gives about 88.82 for x, and z stays at the camera's 190.
    expectNear3(fc.lightDiscPosition, 88.82341f, 118.742f, 190.0f, 2e-4f, "light disc");
    EXPECT_EQ(fc.focal, 1.3032254f);
    // The pixel cone is two screen units over the height, divided by the focal length: (2 / 360) /
    // 1.3032254.
    EXPECT_EQ(fc.pixelCone, (2.0f / 360.0f) / 1.3032254f);
}

// At 137.5 s the moon stands where the sun stood at 47.5 s, the light follows the moon with its
// own colour, and the sun colour drops to black.
TEST(FrameConstants, MidnightAt137Point5TheMoonLights) {
    const FrameConstants fc = build(137.5f);
    expectNear3(fc.moonDirection, 0.57358f, 0.81915f, 0.0f, 1e-5f, "moon");
    expectNear3(fc.lightDirection, fc.moonDirection[0], fc.moonDirection[1], fc.moonDirection[2], 0.0f, "light");
    expectNear3(fc.lightColor, 0.121f, 0.14299999f, 0.198f, 0.0f, "light colour");
    EXPECT_EQ(fc.dayFactor, 0.0f);
    expectNear3(fc.sunColor, 0.0f, 0.0f, 0.0f, 0.0f, "sun colour");
}

TEST(FrameConstants, BeforeSunriseAtTimeZero) {
    const FrameConstants fc = build(0.0f);
    // A negative y puts the sun below the horizon; the moon is its exact negation, and the light
    // follows the moon at a low intensity.
    expectNear3(fc.sunDirection, -0.04999f, -0.07139f, -0.99619f, 1e-5f, "sun");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(fc.moonDirection[c], -fc.sunDirection[c]);
    EXPECT_NEAR(fc.lightIntensity, 0.03475f, 1e-5f);
    expectNear3(fc.lightDirection, fc.moonDirection[0], fc.moonDirection[1], fc.moonDirection[2], 0.0f, "light");
}

TEST(FrameConstants, WaveTable) {
    const FrameConstants fc = build(0.0f);
    const OceanWave& w0 = fc.waves[0];
    EXPECT_EQ(w0.dirX, 0.0f);
    EXPECT_EQ(w0.dirZ, 1.0f);
    EXPECT_NEAR(w0.frequency, 0.95493f, 1e-5f);
    EXPECT_EQ(w0.amplitude, 1.0f);
    EXPECT_EQ(w0.drag, -0.058f);
    EXPECT_EQ(w0.phase, 0.0f);
    const OceanWave& w1 = fc.waves[1];
    EXPECT_NEAR(w1.dirX, -0.53657f, 1e-5f);
    EXPECT_NEAR(w1.dirZ, 0.84385f, 1e-5f);
    EXPECT_NEAR(w1.frequency, 1.12682f, 1e-5f);
    EXPECT_EQ(w1.amplitude, 0.8f);
    // The amplitude sums of the first 12 and the first 24 waves are stored as reciprocals, so the
    // test inverts them.
    EXPECT_NEAR(1.0f / fc.invAmplitudeSum12, 4.6564f, 1e-4f);
    EXPECT_NEAR(1.0f / fc.invAmplitudeSum24, 4.9764f, 1e-4f);
    // The last wave has no successor and so no coupling. Every other wave's coupling is checked
    // exactly as the dot product of its direction with the next wave's direction, times the next
    // wave's frequency.
    EXPECT_EQ(fc.waves[23].coupling, 0.0f);
    for (int i = 0; i < 23; ++i) {
        const OceanWave &a = fc.waves[i], &n = fc.waves[i + 1];
        EXPECT_EQ(a.coupling, (a.dirX * n.dirX + a.dirZ * n.dirZ) * n.frequency) << i;
    }
    // Phases advance with time: (time × P) / 2π, P carried by × 1.07.
    const FrameConstants later = build(10.0f);
    EXPECT_EQ(later.waves[0].phase, (10.0f * 2.0f) * 0.15915494f);
    // Wave 1's rate is wave 0's 2 × 1.07, and the product order is kept because the check is
    // exact.
    EXPECT_EQ(later.waves[1].phase, (10.0f * (2.0f * 1.07f)) * 0.15915494f);
}

// With an override, the light disc is recentred on the override's position using the same 141-unit
// offset.
TEST(FrameConstants, OverrideReplacesTheCamera) {
    const CameraPose o{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const FrameConstants fc = build(47.5f, &o);
    EXPECT_EQ(fc.hasOverride, 1);
    expectNear3(fc.cameraPosition, 1.0f, 2.0f, 3.0f, 0.0f, "position");
    expectNear3(fc.cameraForward, 0.0f, 0.0f, 1.0f, 0.0f, "forward");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(fc.lightDiscPosition[c], fc.lightDirection[c] * 141.0f + o.position[c]);
    EXPECT_EQ(build(47.5f).hasOverride, 0);
}

TEST(FrameConstants, TexturesPow2) {
    // The texels are never read: the test looks at the level tables alone.
    static uint8_t texels[16];
    struct Case { int w0, h0, p0, w1, h1, p1; bool bindSecond; uint8_t expected; const char* what; };
    // The flag is 1 only when both slots are bound, square, a power of two no wider than 8192, and
    // have a row pitch of exactly width × 4. Each failing case breaks just one of these
    // conditions.
    const Case cases[] = {
        {2048, 2048, 8192, 1024, 1024, 4096, true, 1, "the scene's textures"},
        {1, 1, 4, 8192, 8192, 32768, true, 1, "1×1 and 8192×8192"},
        {1, 1, 4, 1, 1, 4, true, 1, "the zero texel in both"},
        {2048, 2048, 8192, 0, 0, 0, false, 0, "slot 1 empty"},
        {16384, 16384, 65536, 4, 4, 16, true, 0, "16384 wide"},
        {64, 32, 256, 4, 4, 16, true, 0, "not square"},
        {48, 48, 192, 4, 4, 16, true, 0, "not a power of two"},
        {64, 64, 512, 4, 4, 16, true, 0, "padded row pitch"},
        {4, 4, 16, 64, 64, 512, true, 0, "padded row pitch in slot 1"},
    };
    for (const Case& c : cases) {
        // These calls change the shared textureSlots passed below. Every case rebinds slot 0 and
        // rebinds or clears slot 1, so no case inherits the previous one's binding.
        bindTexture(0, c.w0, c.h0, 4, c.p0, texels);
        if (c.bindSecond) {
            bindTexture(1, c.w1, c.h1, 4, c.p1, texels);
        } else {
            clearTexture(1);
        }
        FrameConstants fc{};
        buildFrameConstants<B>(fc, 1.0f, 640.0f, 360.0f, nullptr, textureSlots);
        EXPECT_EQ(fc.texturesPow2, c.expected) << c.what;
    }
}

// The cache: which tile calls rebuild a thread's record.
class FrameConstantsCache : public ::testing::Test {
protected:
    // fc lives across refresh calls within a test, so each call compares against the key of the
    // previous rebuild.
    TextureSlot slots[4] = {};
    FrameConstants fc{};
    // Returns true only when the record was rebuilt.
    bool refresh(float time, const CameraPose* override, float width = 640.0f, float height = 360.0f) {
        return refreshFrameConstants<B>(fc, time, width, height, override, slots);
    }
};

// Time, width and height all belong to the key: changing any one rebuilds, and repeating the same
// values does not.
TEST_F(FrameConstantsCache, SameKeyRebuildsOnce) {
    EXPECT_TRUE(refresh(5.0f, nullptr));
    EXPECT_FALSE(refresh(5.0f, nullptr));
    EXPECT_TRUE(refresh(5.5f, nullptr));
    EXPECT_TRUE(refresh(5.5f, nullptr, 800.0f));
    EXPECT_TRUE(refresh(5.5f, nullptr, 800.0f, 600.0f));
    EXPECT_FALSE(refresh(5.5f, nullptr, 800.0f, 600.0f));
}

// The override is keyed by its contents, not its address: a copy matches, and a change of one ulp
// rebuilds with the new value.
TEST_F(FrameConstantsCache, OverrideComparedByValue) {
    CameraPose a{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    EXPECT_TRUE(refresh(5.0f, &a));
    const CameraPose copy = a;  // a new record with the same floats
    EXPECT_FALSE(refresh(5.0f, &copy));
    CameraPose nudged = a;
    nudged.up[2] = std::nextafter(nudged.up[2], 1.0f);
    EXPECT_TRUE(refresh(5.0f, &nudged));
    EXPECT_EQ(fc.cameraUp[2], nudged.up[2]);
    EXPECT_TRUE(refresh(5.0f, nullptr));  // override removed
    EXPECT_EQ(fc.hasOverride, 0);
    EXPECT_FALSE(refresh(5.0f, nullptr));
    EXPECT_TRUE(refresh(5.0f, &a));  // and given again
}

// Each of the twelve floats of an override belongs to the key, compared by value.
TEST_F(FrameConstantsCache, EveryFloatOfTheOverrideIsPartOfTheKey) {
    using Vector = float[3];
    const CameraPose a{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    // Member pointers let one loop nudge each component of all four vectors in turn.
    Vector CameraPose::*const vectors[4] = {&CameraPose::position, &CameraPose::forward, &CameraPose::right,
                                            &CameraPose::up};
    ASSERT_TRUE(refresh(5.0f, &a));
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c) {
            CameraPose nudged = a;
            (nudged.*vectors[v])[c] = std::nextafter((a.*vectors[v])[c], 10.0f);
            EXPECT_TRUE(refresh(5.0f, &nudged)) << "vector " << v << " component " << c;
            EXPECT_FALSE(refresh(5.0f, &nudged)) << "vector " << v << " component " << c;
            // Restoring the original pose must rebuild again, because the stored key now holds the
            // nudged value.
            EXPECT_TRUE(refresh(5.0f, &a)) << "vector " << v << " component " << c;
            // The comparison is float equality, so −0 matches +0 and causes no rebuild.
            if ((a.*vectors[v])[c] == 0.0f) {
                CameraPose negativeZero = a;
                (negativeZero.*vectors[v])[c] = -0.0f;  // equal by value: the same key
                EXPECT_FALSE(refresh(5.0f, &negativeZero)) << "vector " << v << " component " << c;
            }
        }
}

// NaN never equals itself, so a NaN time never matches the stored key; the rebuilt camera depth is
// NaN too.
TEST_F(FrameConstantsCache, NanTimeRebuildsEveryCall) {
    EXPECT_TRUE(refresh(NAN, nullptr));
    EXPECT_TRUE(std::isnan(fc.cameraPosition[2]));
    EXPECT_TRUE(refresh(NAN, nullptr));
    // A finite time after NaN is cached normally from then on.
    EXPECT_TRUE(refresh(1.0f, nullptr));
    EXPECT_FALSE(refresh(1.0f, nullptr));
}

// A NaN anywhere in the override likewise defeats the key on every call.
TEST_F(FrameConstantsCache, NanInTheOverrideRebuildsEveryCall) {
    CameraPose a{{NAN, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    EXPECT_TRUE(refresh(5.0f, &a));
    EXPECT_TRUE(refresh(5.0f, &a));
}

TEST(FrameConstants, ZeroHeightGivesAnInfinitePixelCone) {
    TextureSlot slots[4] = {};
    FrameConstants fc{};
    buildFrameConstants<B>(fc, 1.0f, 640.0f, 0.0f, nullptr, slots);
    // A zero height makes 2 / 0 infinite, and dividing by the focal length keeps it infinite.
    EXPECT_TRUE(std::isinf(fc.pixelCone));
}

}  // namespace
