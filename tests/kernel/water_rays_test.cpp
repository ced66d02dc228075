// The water's secondary rays: their march, the reflected ray's colour, the refracted ray down to
// the sea bed, the water body it shows, and the lighting of terrain met by either ray.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernel/frame/frame_constants_build.h"
#include "kernel/sea/shade_water.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/texture_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;

const B::M kAll = B::allLanes();

// A stand-in field fed from a script of distances, one per call, the same for every lane; once
// the script runs out it reports open space.
struct ScriptedField {
    std::vector<float> distances;
    size_t next = 0;
    F operator()(const V&, float, B::M) { return F(next < distances.size() ? distances[next++] : 1.0e30f); }
};

TEST(SecondaryMarch, HitsMissesAndBisection) {
    FrameConstants fc{};
    fc.pixelCone = 0.001f;
    const V o = splat(0, 0, 0), u = splat(0, 0, 1);
    struct Case {
        const char* what;
        std::vector<float> script;
        int steps;
        float farLimit;
        bool hit;
        float sLow, sHigh;  // the final s lies in [sLow, sHigh]
    };
    const float never = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"within 0.001 at the start: no hit", {0.0005f}, 96, 45.0f, false, 0.0f, 0.0f},
        {"inside at the start: no hit", {-1.0f}, 96, 45.0f, false, 0.0f, 0.0f},
        {"near hit: ends at the march point", {5.0f, 0.0005f}, 96, 45.0f, true, 3.5f, 3.5f},
        {"every midpoint inside: ends at s0", {1.0f, 1.0f, -1.0f, -1, -1, -1, -1, -1, -1, -1, -1}, 96, 45.0f, true,
         0.7f, 0.7f},
        // The first midpoint (1.05) has distance 0 and counts as inside; the rest lie outside.
        {"a midpoint at distance 0 is inside", {1.0f, 1.0f, -1.0f, 0.0f}, 96, 45.0f, true, 1.04f,
         std::nextafter(1.05f, 0.0f)},
        {"past the reflected far limit", {10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f}, 96, 45.0f, false,
         45.0f, never},
        {"past the refracted far limit", {10.0f, 10.0f, 10.0f}, 64, 14.0f, false, 14.0f, never},
    };
    for (const Case& c : cases) {
        ScriptedField field{c.script};
        const RayMarch<B> m = marchSecondary<B>(fc, o, u, c.steps, c.farLimit, kAll, field);
        EXPECT_EQ(m.hit.v[0], c.hit) << c.what;
        EXPECT_GE(m.s[0], c.sLow) << c.what;
        EXPECT_LE(m.s[0], c.sHigh) << c.what;
    }
    // Always just above the hit test: after 64 distances the refracted march gives up short of its limit.
    struct Creeping {
        F operator()(const V& p, float, B::M) { return F(2.0f * 0.001f) * p.z + F(0.0015f); }
    };
    const RayMarch<B> m = marchSecondary<B>(fc, o, u, 64, 14.0f, kAll, Creeping{});
    EXPECT_FALSE(m.hit.v[0]);
    EXPECT_LT(m.s[0], 14.0f);
}

// The scene's frame constants with a plain grey texture in both material slots.
class WaterRays : public ::testing::Test {
protected:
    TextureChain grey = makeTextureChain(1, 1, [](int, int, int) { return texelBgra(128, 128, 128); });
    TextureSlot slots[4] = {};
    FrameConstants fc{};
    void SetUp() override {
        slots[0] = slots[1] = grey.slot;
        build(47.5f);
    }
    void build(float time) { buildFrameConstants<B>(fc, time, 640.0f, 360.0f, nullptr, slots); }

    // x of a point dx right of the valley's centre line at depth z.
    static float acrossTheValley(float dx, float z) { return 8.0f * std::sin(0.075f * z) + dx; }

    // The height of the sea bed under (x, z): bisection of the full field along the vertical,
    // ending on the open side within a few units in the last place.
    static float bedHeight(float x, float z) {
        float lo = -60.0f, hi = kSeaLevel;
        EXPECT_LT(surfaceDistance<B>(splat(x, lo, z), kAll)[0], 0.0f);
        EXPECT_GT(surfaceDistance<B>(splat(x, hi, z), kAll)[0], 0.0f);
        for (int i = 0; i < 60; ++i) {
            const float mid = 0.5f * (lo + hi);
            (surfaceDistance<B>(splat(x, mid, z), kAll)[0] > 0.0f ? hi : lo) = mid;
        }
        return hi;
    }

    RefractedRay<B> straightDown(const V& p) {
        const V up = splat(0, 1, 0), down = splat(0, -1, 0);
        return refractedRay<B>(fc, p, up, down, F(-1.0f), kAll);
    }
};

TEST_F(WaterRays, ReflectedRayThatFindsNothingShowsTheSkyCloudsAndHighlight) {
    const float* Ld = fc.lightDirection;
    ASSERT_GT(Ld[1], 0.5f);  // the sun stands high
    // Far out over the open sea: toward the light, straight up, and level away from the light.
    const float z = 300.0f;
    const V o = splat(acrossTheValley(600.0f, z), -1.9f, z);
    const float away = 1.0f / std::sqrt(Ld[0] * Ld[0] + Ld[2] * Ld[2]);
    const V R{lanes(Ld[0], 0.0f, -Ld[0] * away, 0.0f), lanes(Ld[1], 1.0f, 0.0f, 1.0f),
              lanes(Ld[2], 0.0f, -Ld[2] * away, 0.0f)};
    const V refl = reflectedColour<B>(slots, fc, o, R, F(20.0f), kAll);
    const V sky = openSkyColor<B>(fc, o, R, kAll);
    const float toLight[3] = {refl.x[0] - sky.x[0], refl.y[0] - sky.y[0], refl.z[0] - sky.z[0]};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(toLight[c], 40.0f * fc.lightColor[c], 0.01f * 40.0f * fc.lightColor[c]) << c;
    // Away from the light the highlight vanishes: the open sky with its clouds alone.
    for (int k = 2; k < 4; ++k) {
        EXPECT_EQ(bitsOf(refl.x[k]), bitsOf(sky.x[k])) << k;
        EXPECT_EQ(bitsOf(refl.y[k]), bitsOf(sky.y[k])) << k;
        EXPECT_EQ(bitsOf(refl.z[k]), bitsOf(sky.z[k])) << k;
    }
}

TEST_F(WaterRays, ReflectedRayFromInsideTheGroundShowsTheSky) {
    // Deep under the valley floor the coarse march hits at once, which counts as no hit.
    const float z = 190.0f;
    const V o = splat(acrossTheValley(0.0f, z), -20.0f, z);
    const V R = splat(0.0f, 0.6f, 0.8f);
    ASSERT_LT(sceneDistanceCoarse<B>(o, 1.0f, kAll)[0], 0.0f);
    const V refl = reflectedColour<B>(slots, fc, o, R, F(5.0f), kAll);
    const V sky = openSkyColor<B>(fc, o, R, kAll);
    EXPECT_EQ(bitsOf(refl.x[0]), bitsOf(sky.x[0]));
    EXPECT_EQ(bitsOf(refl.z[0]), bitsOf(sky.z[0]));
}

TEST_F(WaterRays, ReflectedTerrainIsLitAndFoggedOverTheWholePath) {
    // From the sea level in the valley, level toward the +x wall.
    const float z = 190.0f;
    const V o = splat(acrossTheValley(0.0f, z), kSeaLevel + 0.05f, z);
    const V R = splat(1.0f, 0.0f, 0.0f);
    ASSERT_GT(sceneDistanceCoarse<B>(o, 1.0f, kAll)[0], 0.1f);
    const RayMarch<B> m = marchSecondary<B>(fc, o, R, 96, 45.0f, kAll, sceneDistanceCoarse<B>);
    ASSERT_TRUE(m.hit.v[0]);
    for (float t : {0.0f, 60.0f}) {
        const F path = F(t) + m.s;
        const V expected = applyFog<B>(fc, shadeReflectedHit<B>(slots, fc, o, R, m.s, path, kAll), R, path, kAll);
        const V refl = reflectedColour<B>(slots, fc, o, R, F(t), kAll);
        EXPECT_EQ(bitsOf(refl.x[0]), bitsOf(expected.x[0])) << t;
        EXPECT_EQ(bitsOf(refl.y[0]), bitsOf(expected.y[0])) << t;
        EXPECT_EQ(bitsOf(refl.z[0]), bitsOf(expected.z[0])) << t;
    }
}

TEST_F(WaterRays, RefractedRayBendsTowardTheNormal) {
    const float z = 300.0f;
    const V p = splat(acrossTheValley(600.0f, z), kSeaLevel, z);
    const V N = splat(0, 1, 0);
    // Head-on, and at 36.87 degrees from the normal (sine 0.6).
    const V rd{lanes(0.0f, 0.6f, 0.0f, 0.0f), lanes(-1.0f, -0.8f, -1.0f, -0.8f), lanes(0.0f, 0.0f, 0.0f, -0.6f)};
    const F c = B::madd(rd.z, N.z, B::madd(rd.x, N.x, rd.y * N.y));
    const RefractedRay<B> r = refractedRay<B>(fc, p, N, rd, c, kAll);
    EXPECT_NEAR(r.T.y[0], -1.0f, 1e-6f);
    EXPECT_NEAR(r.T.x[0], 0.0f, 1e-6f);
    // Snell: the sine shrinks by the ratio 0.75; the ray stays in the plane of incidence.
    for (int k : {1, 3}) {
        const float sine = std::sqrt(r.T.x[k] * r.T.x[k] + r.T.z[k] * r.T.z[k]);
        EXPECT_NEAR(sine, 0.6f * kRefractionIndexRatio, 1e-6f) << k;
        EXPECT_NEAR(sine * sine + r.T.y[k] * r.T.y[k], 1.0f, 1e-6f) << k;
        EXPECT_LT(r.T.y[k], 0.0f) << k;
    }
    EXPECT_EQ(r.T.z[1], 0.0f);
    EXPECT_EQ(r.T.x[3], 0.0f);
    // The ray starts 0.02 below the surface.
    EXPECT_FLOAT_EQ(r.q.y[0], kSeaLevel - 0.02f);
}

TEST_F(WaterRays, SeaBedWithinReachIsHitAndLitBeyondItThePlainWater) {
    const float z = 300.0f;
    const float nearX = acrossTheValley(40.0f, z), farX = acrossTheValley(600.0f, z);
    const float nearBed = bedHeight(nearX, z), farBed = bedHeight(farX, z);
    ASSERT_GT(nearBed, kSeaLevel - 12.0f);
    ASSERT_LT(farBed, kSeaLevel - 15.0f);  // deeper than the refracted ray's 14 units
    const V p{lanes(nearX, farX, nearX, farX), F(kSeaLevel), F(z)};
    const RefractedRay<B> r = straightDown(p);
    EXPECT_TRUE(r.hit.v[0]);
    EXPECT_FALSE(r.hit.v[1]);
    // The hit lies just above the bed, within the hit test's reach 2·pixelCone·tt + 0.001 of it
    // (measured along the slope).
    const float yh = r.T.y[0] * r.tt[0] + r.q.y[0];
    EXPECT_GE(yh, nearBed);
    EXPECT_LT(yh - nearBed, 4.0f * (2.0f * fc.pixelCone * r.tt[0] + 0.001f));

    const V amb = waterAmbient<B>(fc);
    const V water = waterBody<B>(slots, fc, r, F(10.0f), amb);
    EXPECT_EQ(water.x[1], 0.022f * amb.x[1]);
    EXPECT_EQ(water.y[1], 0.075f * amb.y[1]);
    EXPECT_EQ(water.z[1], 0.075f * amb.z[1]);
    // The lit sea bed shows through: a colour of its own, brighter in red than the plain water.
    EXPECT_GT(water.x[0], water.x[1]);
}

// A start point inside the sea bed or nearer to it than 0.01 is lifted straight up by 0.01 − d0
// and reaches the bed; one farther out stays where it is.
TEST_F(WaterRays, RefractedStartNearTheBedIsLiftedClear) {
    const float z = 300.0f, x = acrossTheValley(40.0f, z);
    const float bed = bedHeight(x, z);
    struct Case {
        const char* what;
        float above;  // height of the start point over the bed
        bool lifted;
    };
    const Case cases[] = {
        {"inside the bed", -0.2f, true},
        {"just outside the bed", 0.0005f, true},
        {"within 0.01 of the bed", 0.005f, true},
        {"clear of the bed", 3.0f, false},
    };
    for (const Case& c : cases) {
        const V p = splat(x, bed + c.above + 0.02f, z);
        const float qy = p.y[0] - 0.02f;  // the start, 0.02 below the water point
        const float d0 = surfaceDistance<B>(splat(x, qy, z), kAll)[0];
        ASSERT_EQ(d0 < 0.0f, c.above < 0.0f) << c.what;
        ASSERT_EQ(d0 < 0.01f, c.lifted) << c.what;
        const RefractedRay<B> r = straightDown(p);
        EXPECT_EQ(r.q.y[0], c.lifted ? qy - (d0 + -0.01f) : qy) << c.what;
        EXPECT_EQ(r.q.x[0], x) << c.what;
        EXPECT_EQ(r.q.z[0], z) << c.what;
        // The ray finds the sea bed below: the water shows it, not the plain deep colour.
        EXPECT_TRUE(r.hit.v[0]) << c.what;
        EXPECT_GT(r.tt[0], 0.0f) << c.what;
    }
}

// Terrain met by the secondary rays, lit by a light of no colour: only the sky terms remain, and
// they scale with the visibility (the full light makes the ambient factor equal to it).
class SecondaryHits : public WaterRays {
protected:
    void SetUp() override {
        WaterRays::SetUp();
        for (float& c : fc.lightColor) c = 0.0f;
        fc.lightIntensity = 1.0f;
    }
    void lightFrom(const V& hit, float dy) {
        fc.lightDiscPosition[0] = hit.x[0];
        fc.lightDiscPosition[1] = hit.y[0] + dy;
        fc.lightDiscPosition[2] = hit.z[0];
    }
};

TEST_F(SecondaryHits, RefractedHitsAreShadowedReflectedHitsAreNot) {
    // A sea-bed point seen from 3 above, lit from straight above and from deep inside the ground.
    const float z = 300.0f, x = acrossTheValley(40.0f, z);
    const float bed = bedHeight(x, z);
    const V ro = splat(x, bed + 3.0f, z), rd = splat(0, -1, 0);
    const RayMarch<B> m = marchSecondary<B>(fc, ro, rd, 64, 14.0f, kAll, sceneDistance<B>);
    ASSERT_TRUE(m.hit.v[0]);
    const V hit = splat(x, ro.y[0] - m.s[0], z);
    const F path = m.s + F(12.0f);

    lightFrom(hit, 100.0f);
    const V refrOpen = shadeRefractedHit<B>(slots, fc, ro, rd, m.s, path, kAll);
    const V reflOpen = shadeReflectedHit<B>(slots, fc, ro, rd, m.s, path, kAll);
    lightFrom(hit, -100.0f);
    const V refrShadowed = shadeRefractedHit<B>(slots, fc, ro, rd, m.s, path, kAll);
    const V reflShadowed = shadeReflectedHit<B>(slots, fc, ro, rd, m.s, path, kAll);

    ASSERT_GT(refrOpen.z[0], 0.0f);
    // Full shadow keeps 0.4 of the light against 1.25 in the open.
    EXPECT_NEAR(refrShadowed.x[0] / refrOpen.x[0], 0.4f / 1.25f, 1e-5f);
    EXPECT_NEAR(refrShadowed.z[0] / refrOpen.z[0], 0.4f / 1.25f, 1e-5f);
    // The mirror image traces no shadow.
    EXPECT_EQ(bitsOf(reflShadowed.x[0]), bitsOf(reflOpen.x[0]));
    EXPECT_EQ(bitsOf(reflShadowed.z[0]), bitsOf(reflOpen.z[0]));
    // With the light off nothing is traced either: the ambient factor is 1 against 1.25.
    fc.lightIntensity = 0.0f;
    const V refrOff = shadeRefractedHit<B>(slots, fc, ro, rd, m.s, path, kAll);
    EXPECT_NEAR(refrOff.y[0] / refrOpen.y[0], 1.0f / 1.25f, 1e-5f);
}

}  // namespace
