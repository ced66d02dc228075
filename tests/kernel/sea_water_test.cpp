// The sea: the wave field, the sea march of the pixel main, and the water shading's Fresnel
// blend, glint and foam.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernel/frame/frame_constants_build.h"
#include "kernel/pixel_main.h"
#include "kernel/sea/sea_march.h"
#include "kernel/sea/shade_water.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/zero_texture_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;

// Mask with all four lanes active. It is used wherever every lane must be computed and, where
// applicable, written.
const B::M kAll = B::allLanes();

// Before each test the fixture binds the four texture slots to zero textures. build(time) then
// fills fc for a 640×360 frame at that time, and every test must call it before reading fc.
class Sea : public ::testing::Test {
protected:
    FrameConstants fc{};
    TextureSlot slots[4] = {};
    void SetUp() override { bindZeroTextures(slots); }
    void build(float time) { buildFrameConstants<B>(fc, time, 640.0f, 360.0f, nullptr, slots); }
};

// Three routes to the same height are compared bit for bit: oceanHeight's h12 output, waveHeight12
// and seaMarchHeight. They are checked at three times over 200 batches of random points at sea
// level.
TEST_F(Sea, MarchHeightIsTheWaterShadingsTwelveWaveHeightBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-40.0f, 60.0f), z(-100.0f, 1000.0f);
    for (float time : {0.0f, 47.5f, 137.5f}) {
        build(time);
        // The z coordinate is shifted by time × 0.7 before scaling. For example, time 47.5 gives a
        // drift of 33.25, so z = 100 becomes az = (100 − 33.25) × 4 = 267.
        const float drift = time * 0.7f;
        for (int batch = 0; batch < 200; ++batch) {
            V p;
            for (int k = 0; k < 4; ++k) p.x[k] = x(rng), p.y[k] = kSeaLevel, p.z[k] = z(rng);
            const F ax = p.x * F(4.0f), az = (p.z - F(drift)) * F(4.0f);
            // Preset to −1 so the bitwise comparison shows whether oceanHeight wrote this lane.
            F h12(-1.0f);
            // The same point is passed for all three coordinate pairs, so the a and b heights must
            // agree.
            const OceanHeights<B> h = oceanHeight<B>(fc, ax, az, ax, az, ax, az, &h12, kAll);
            const F marched = waveHeight12<B>(fc, ax, az);
            const F surface = seaMarchHeight<B>(fc, p);
            // The swell amplitude is taken at the point's valley-centre offset. Combined with h12,
            // it must rebuild exactly what seaMarchHeight returns.
            const F amp = swellAmplitude<B>(valleyCentreOffset<B>(p.x, p.z));
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(bitsOf(h12[k]), bitsOf(marched[k]));
                ASSERT_EQ(bitsOf(surface[k]), bitsOf(seaSurfaceHeight<B>(h12, amp)[k]));
                // Heights lie between the trough and the crest of the profile, up to rounding.
                ASSERT_GE(h.a[k], 0.1353357f - 1e-6f);
                // Each wave term exp(sin − 1) lies between exp(−2) ≈ 0.1353357 at a trough and 1
                // at a crest.
                ASSERT_LE(h.a[k], 1.0f + 1e-6f);
                ASSERT_EQ(bitsOf(h.a[k]), bitsOf(h.b[k]));  // same point, same chain
            }
        }
    }
}

// The mask gates only the write of h12; the returned heights are computed for every lane.
TEST_F(Sea, OceanHeightWritesHeight12ForActiveLanesOnly) {
    build(30.0f);
    // Lane 2 holds the point (3, 7). Its h12 is compared with waveHeight12 evaluated on splats of
    // 3 and 7.
    const F ax = lanes(1, 2, 3, 4), az = lanes(5, 6, 7, 8);
    // Lanes 1 and 3 are masked off and must keep this sentinel.
    F h12(-7.0f);
    const OceanHeights<B> h = oceanHeight<B>(fc, ax, az, ax, az, ax, az, &h12, B::M{{true, false, true, false}});
    EXPECT_EQ(h12[1], -7.0f);
    EXPECT_EQ(h12[3], -7.0f);
    EXPECT_EQ(bitsOf(h12[2]), bitsOf(waveHeight12<B>(fc, F(3.0f), F(7.0f))[0]));
    for (int k = 0; k < 4; ++k) EXPECT_GT(h.a[k], 0.1f);  // heights for every lane
}

// The last wave's drag and coupling have no effect. With drag zero on every wave, the height
// reduces to the normalised plain sum, recomputed here in double.
TEST_F(Sea, LastWavesDragChangesNothingAndZeroDragIsThePlainSum) {
    build(47.5f);
    const F ax = lanes(0.5f, 10, -30, 200), az = lanes(3, -8, 1000, 40);
    F h12(0.0f);
    const OceanHeights<B> before = oceanHeight<B>(fc, ax, az, ax, az, ax, az, &h12, kAll);
    // Extreme values, so that any use of them would change the bits.
    fc.waves[kOceanWaveCount - 1].drag = 123.0f;
    fc.waves[kOceanWaveCount - 1].coupling = -45.0f;
    const OceanHeights<B> after = oceanHeight<B>(fc, ax, az, ax, az, ax, az, &h12, kAll);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bitsOf(before.a[k]), bitsOf(after.a[k]));

    for (OceanWave& w : fc.waves) w.drag = 0.0f;
    const OceanHeights<B> plain = oceanHeight<B>(fc, ax, az, ax, az, ax, az, &h12, kAll);
    // Coordinates are scaled by 0.1 and offset by 0.1 × keyTime. For example, ax = 0.5 gives px =
    // 0.05 + T.
    const float T = 0.1f * fc.keyTime;
    for (int k = 0; k < 4; ++k) {
        const float px = ax[k] * 0.1f + T, pz = az[k] * 0.1f + T;
        double sum = 0.0;
        for (const OceanWave& w : fc.waves)
            sum += w.amplitude * std::exp(std::sin(6.283185307179586 * ((w.dirZ * pz + w.dirX * px) * w.frequency + w.phase)) - 1.0);
        // The 2e-5 tolerance covers float rounding against the double reference.
        EXPECT_NEAR(plain.a[k], sum * fc.invAmplitudeSum24, 2e-5) << k;
    }
}

TEST_F(Sea, MarchFindsTheSurfaceOrNothing) {
    build(47.5f);
    // Looking down onto the open sea from 6 above it, in four directions.
    const V ro = splat(40.0f, 4.0f, 300.0f);
    const float d = 1.0f / std::sqrt(2.0f);
    // Lanes 0–2 look down: straight down, at 45° in x, and along (−0.6, −0.8, 0). Lane 3 rises.
    const V rd{lanes(0.0f, d, -0.6f, 0.0f), lanes(-1.0f, -d, -0.8f, 0.5f), lanes(0.0f, 0.0f, 0.0f, d)};
    // The third argument is each lane's primary-march distance, beyond which no water is taken;
    // 200 is returned when nothing is found.
    const F tw = seaMarch<B>(fc, ro, rd, F(200.0f), 200.0f);
    for (int k = 0; k < 3; ++k) {
        // The hit point is rebuilt as ro + rd × tw.
        const V p{B::madd(rd.x, tw, ro.x), B::madd(rd.y, tw, ro.y), B::madd(rd.z, tw, ro.z)};
        const F H = seaMarchHeight<B>(fc, p);
        // The hit may sit at most 0.001 above the surface and at most 0.01 below it.
        EXPECT_LT(p.y[k], H[k] + 0.001f) << k;
        EXPECT_GT(p.y[k], H[k] - 0.01f) << k;
        EXPECT_GE(p.y[k], -2.45f) << k;
    }
    EXPECT_EQ(tw[3], 200.0f);  // looking up: no candidate
    // Behind what the primary march found, or a ray not steep enough: no water.
    EXPECT_EQ(seaMarch<B>(fc, ro, rd, F(3.0f), 200.0f)[0], 200.0f);
    const V flat{F(1.0f), F(-0.0001f), F(0.0f)};
    EXPECT_EQ(seaMarch<B>(fc, ro, flat, F(200.0f), 200.0f)[0], 200.0f);
    // A camera below the sea level starts at the camera: a point already under the surface hits at once.
    const V under = splat(40.0f, -2.4f, 300.0f);
    const V down = splat(0.0f, -1.0f, 0.0f);
    EXPECT_EQ(seaMarch<B>(fc, under, down, F(200.0f), 200.0f)[0], 0.0f);
}

TEST(WaterColour, FresnelIsFiniteHeadOn) {
    // Rounding can make c a little below −1; the clamped base keeps the weight at 0.04.
    const F w = fresnelWeight<B>(lanes(-1.0f, std::nextafter(-1.0f, -2.0f), 0.0f, 0.5f), kAll);
    EXPECT_FLOAT_EQ(w[0], 0.04f);
    EXPECT_FLOAT_EQ(w[1], 0.04f);
    EXPECT_FLOAT_EQ(w[2], 1.0f);
    EXPECT_FLOAT_EQ(w[3], 1.0f);
}

TEST_F(Sea, HeadOnViewGivesAFiniteColour) {
    for (float time : {0.0f, 47.5f, 137.5f}) {
        build(time);
        // Four cameras at height 20 look straight down, so shading is tested at normal incidence.
        const V ro{lanes(40, 41.3f, 55, 70), F(20.0f), lanes(300, 120.7f, 450, 10)};
        const V rd = splat(0.0f, -1.0f, 0.0f);
        const F tw = seaMarch<B>(fc, ro, rd, F(200.0f), 200.0f);
        const V c = shadeWater<B>(slots, fc, ro, rd, tw, kAll);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::isfinite(c.x[k]) && std::isfinite(c.y[k]) && std::isfinite(c.z[k])) << time << " " << k;
            // Besides finiteness, blue must not go negative.
            EXPECT_GE(c.z[k], 0.0f);
        }
    }
}

TEST_F(Sea, GlintFollowsTheSun) {
    build(47.5f);  // day
    ASSERT_GT(fc.sunDirection[1], 0.0f);
    // Worked example with sy = 0.5 and a unit sun vector (m = 1): peak = 0.5 × (1 − 1/3.5) ≈ 0.357
    // and crest = 0.0855.
    const float sy = fc.sunDirection[1];
    const V towardSun = splat(fc.sunDirection[0], fc.sunDirection[1], fc.sunDirection[2]);
    const F h12(0.7f);
    const V g = waterGlint<B>(fc, towardSun, h12);
    const float m = sy * sy + fc.sunDirection[0] * fc.sunDirection[0] + fc.sunDirection[2] * fc.sunDirection[2];
    const float peak = std::pow(m, 16.0f) * 0.5f * (1.0f - 1.0f / (1.0f + 5.0f * sy));
    const float crest = (1.0f * 0.171f) * sy;
    EXPECT_NEAR(g.x[0], peak * 0.5f + crest * 0.01f, 1e-5f);
    EXPECT_NEAR(g.y[0], peak * 0.9f + crest * 0.33f, 1e-5f);
    EXPECT_NEAR(g.z[0], peak * 0.8f + crest * 0.55f, 1e-5f);
    // Away from the sun only the crest term is left.
    const V g2 = waterGlint<B>(fc, splat(-fc.sunDirection[0], -fc.sunDirection[1], -fc.sunDirection[2]), h12);
    // With the view opposite the sun, only the crest share of blue, crest × 0.55, remains.
    EXPECT_FLOAT_EQ(g2.z[0], crest * 0.55f);
    // With the sun below the horizon there is no glint at all.
    build(137.5f);
    // At 137.5 the sun is at or below the horizon, and every channel must be exactly 0.
    ASSERT_LE(fc.sunDirection[1], 0.0f);
    const V night = waterGlint<B>(fc, splat(fc.sunDirection[0], fc.sunDirection[1], fc.sunDirection[2]), h12);
    EXPECT_EQ(night.x[0], 0.0f);
    EXPECT_EQ(night.y[0], 0.0f);
    EXPECT_EQ(night.z[0], 0.0f);
}

TEST_F(Sea, FoamOnlyNearTheGroundAndAtMostItsShare) {
    build(30.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(5.0f, 40.0f), z(0.0f, 900.0f);
    int full = 0, none = 0;
    for (int batch = 0; batch < 2000; ++batch) {
        V p;
        for (int k = 0; k < 4; ++k) {
            p.z[k] = z(rng);
            // x wanders by ±8 along a sine of z, so the samples sweep across a band rather than a
            // straight strip.
            p.x[k] = x(rng) + 8.0f * std::sin(0.075f * p.z[k]);
            // Points lie 0.2 below sea level.
            p.y[k] = kSeaLevel - 0.2f;
        }
        const F foam = foamAmount<B>(fc, p, kAll);
        const F df = surfaceDistance<B>(p, kAll);
        // This rebuilds the noise the foam uses: an 8× scale with the same 0.7 × keyTime drift in
        // z.
        const F n = valueNoise2<B>(p.x * F(8.0f), (p.z - F(fc.keyTime * 0.7f)) * F(8.0f));
        for (int k = 0; k < 4; ++k) {
            ASSERT_GE(foam[k], 0.0f);
            ASSERT_LE(foam[k], 0.24f);
            // Foam is 0 once the surface distance reaches 0.17 or the noise falls to 0.62. It is
            // the full 0.24 within 0.025 of the surface when the noise reaches 0.85, and lies in
            // between otherwise.
            if (df[k] >= 0.17f || n[k] <= 0.62f) {
                ASSERT_EQ(foam[k], 0.0f);
                ++none;
            }
            if (df[k] <= 0.025f && n[k] >= 0.85f) {
                ASSERT_EQ(foam[k], 0.24f);
                ++full;
            }
        }
    }
    // Both extremes must occur, or the per-sample checks above would prove nothing.
    EXPECT_GT(full, 0);
    EXPECT_GT(none, 0);
}

// Water seen by the flight camera, with reflections of the valley and the sea bed behind it:
// a sample's colour is the same whichever other samples share its batch and its mask.
TEST_F(Sea, WaterSampleDoesNotDependOnItsBatch) {
    const float W = 160.0f, H = 96.0f;
    buildFrameConstants<B>(fc, 30.0f, W, H, nullptr, slots);
    const V ro{F(fc.cameraPosition[0]), F(fc.cameraPosition[1]), F(fc.cameraPosition[2])};
    std::vector<V> rays;
    std::vector<float> dists;
    // Rays are taken from the top half of the rows only, stepping 3 rows and 7 columns, until 8
    // water hits are collected.
    for (float fy = 0.5f; fy < H / 2 && rays.size() < 8; fy += 3.0f) {
        for (float fx = 0.5f; fx < W && rays.size() < 8; fx += 7.0f) {
            // The ray uses screen coordinates over the height. For example, fx = 0.5 with W = 160
            // and H = 96 gives (1 − 160)/96 ≈ −1.656.
            const V rd = cameraRayDirection<B>(fc, F((fx + fx - W) / H), F((fy + fy - H) / H));
            auto field = [](const V& p, float thr, B::M m) { return sceneDistance<B>(p, thr, m); };
            const F t = marchPrimary<B>(fc, ro, rd, field);
            // A negative t means the primary march missed. It is replaced by 200 so the sea march
            // is not cut short.
            const F tw = seaMarch<B>(fc, ro, rd, B::select(t < F(0.0f), F(200.0f), t), 200.0f);
            if (tw[0] < 111.0f) {
                rays.push_back(rd);
                dists.push_back(tw[0]);
            }
        }
    }
    // Exactly eight rays are needed to fill two batches of four.
    ASSERT_EQ(rays.size(), 8u);
    // Shades ray i in every lane with all lanes active; lane 0 is the reference colour.
    auto alone = [&](size_t i) { return shadeWater<B>(slots, fc, ro, rays[i], F(dists[i]), B::allLanes()); };
    // Three masks: all lanes, alternate lanes, and the middle two lanes.
    const bool patterns[3][4] = {{true, true, true, true}, {true, false, true, false}, {false, true, true, false}};
    for (size_t first = 0; first + 4 <= rays.size(); first += 4) {
        V rd;
        F tw;
        for (int k = 0; k < 4; ++k) {
            // Every lane of a stored ray holds the same value, so lane 0 goes into lane k.
            rd.x[k] = rays[first + k].x[0], rd.y[k] = rays[first + k].y[0], rd.z[k] = rays[first + k].z[0];
            tw[k] = dists[first + k];
        }
        for (const auto& pattern : patterns) {
            const V c = shadeWater<B>(slots, fc, ro, rd, tw, B::M{{pattern[0], pattern[1], pattern[2], pattern[3]}});
            for (int k = 0; k < 4; ++k) {
                // Masked-off lanes carry no defined colour and are not compared.
                if (!pattern[k]) continue;
                const V a = alone(first + k);
                EXPECT_EQ(bitsOf(c.x[k]), bitsOf(a.x[0])) << first + k;
                EXPECT_EQ(bitsOf(c.y[k]), bitsOf(a.y[0])) << first + k;
                EXPECT_EQ(bitsOf(c.z[k]), bitsOf(a.z[0])) << first + k;
            }
        }
    }
}

}  // namespace
