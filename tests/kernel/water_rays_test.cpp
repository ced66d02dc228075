// The water's secondary rays: their march, the reflected ray's colour, the refracted ray down to
// the sea bed, the water body it shows, and the lighting of terrain met by either ray.

#include <gtest/gtest.h>

#include <algorithm>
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

// Terrain seen in the mirror: a level reflected ray from the valley's centre toward its +x wall,
// about 2 away, under a sky and a light that each test sets. Where the march stops comes from the
// coarse field alone, apart from the march: at or past the first point within the hit test's
// reach 2·pixelCone·s + 0.001 of the surface, and short of the surface itself.
class ReflectedTerrain : public WaterRays {
protected:
    const V o = splat(acrossTheValley(0.0f, 250.0f), kSeaLevel + 0.05f, 250.0f);
    const V R = splat(1.0f, 0.0f, 0.0f);
    float reach = 0.0f, wall = 0.0f;  // the hit lies in [reach, wall] along R

    void SetUp() override {
        WaterRays::SetUp();
        ASSERT_GT(coarseAt(0.0f), 0.1f);
        reach = firstBelow([&](float s) { return 2.0f * fc.pixelCone * s + 0.001f; });
        wall = firstBelow([](float) { return 0.0f; });
        ASSERT_LT(wall, 45.0f);
        plainSky(0.0f, 0.0f, 0.0f);
    }
    float coarseAt(float s) const { return sceneDistanceCoarse<B>(splat(o.x[0] + s, o.y[0], o.z[0]), 0.0f, kAll)[0]; }
    // The first s where the coarse field drops below margin(s): a scan in steps of 0.05, then bisection.
    template <class Margin>
    float firstBelow(Margin margin) const {
        auto outside = [&](float s) { return coarseAt(s) >= margin(s); };
        float lo = 0.0f, hi = 0.0f;
        while (outside(hi) && hi < 45.0f) lo = hi, hi += 0.05f;
        for (int i = 0; i < 40; ++i) {
            const float mid = 0.5f * (lo + hi);
            (outside(mid) ? lo : hi) = mid;
        }
        return hi;
    }
    // No sun, no warm band and no dusk glow: along a level ray the sky is the horizon colour alone;
    // the zenith is set apart, so that the sky of any other direction shows.
    void plainSky(float r, float g, float b) {
        const float horizon[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
            fc.sunColor[c] = 0.0f;
            fc.skyHorizonColor[c] = horizon[c];
            fc.skyZenithColor[c] = 3.0f;
        }
        fc.sunDirection[0] = fc.sunDirection[2] = 0.0f;
        fc.sunDirection[1] = -1.0f;
        fc.dayFactor = fc.twilightFactor = 0.0f;
    }
    // The light disc at o + (along, dy, 0).
    void placeLight(float along, float dy) {
        fc.lightDiscPosition[0] = o.x[0] + along;
        fc.lightDiscPosition[1] = o.y[0] + dy;
        fc.lightDiscPosition[2] = o.z[0];
    }
    V reflected(float t) { return reflectedColour<B>(slots, fc, o, R, F(t), kAll); }
};

// got lies between a and b (the values at the two ends of the hit's range), give or take slack.
::testing::AssertionResult between(double got, double a, double b, double slack) {
    if (got >= std::min(a, b) - slack && got <= std::max(a, b) + slack) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not within [" << std::min(a, b) << ", " << std::max(a, b)
                                         << "] ± " << slack;
}

// The fog amount over a path of length x: none up to 8, then 1 − exp(−(0.024·(x − 8))²), and all
// of it from 190 on.
double fogOver(double x) {
    const double e = 0.024 * std::max(x - 8.0, 0.0), u = std::clamp((x - 180.0) * 0.1, 0.0, 1.0);
    return std::max(u * u * (3.0 - 2.0 * u), 1.0 - std::exp(-e * e));
}

TEST_F(ReflectedTerrain, FoggedOverTheWholePathTowardTheSkyAlongTheRay) {
    // Terrain that no light reaches is black, so the fog alone shows: the horizon colour times the
    // fog amount of the path from the camera, t plus the hit's distance. The fog of the reflected
    // ray's own length would stay 0, since the wall is nearer than 8.
    ASSERT_LT(wall, 8.0f);
    for (int c = 0; c < 3; ++c) fc.lightColor[c] = fc.skyLightColor[c] = 0.0f;
    const float horizon[3] = {0.5f, 1.0f, 2.0f};
    plainSky(horizon[0], horizon[1], horizon[2]);
    for (float t : {0.0f, 20.0f, 40.0f, 80.0f, 200.0f}) {
        const V refl = reflected(t);
        const float got[3] = {refl.x[0], refl.y[0], refl.z[0]};
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(between(got[c] / horizon[c], fogOver(t + reach), fogOver(t + wall), 1e-6)) << t << " " << c;
    }
}

TEST_F(ReflectedTerrain, LitByThePointLightAtTheHit) {
    // Lit by the light alone, under the black sky: the fog only darkens, alike for every light.
    const float t = 20.0f;
    for (float& c : fc.skyLightColor) c = 0.0f;
    // The light on the ray, D back from the wall toward the water: the light vector is −R at every
    // D, so the colour follows the falloff alone, att(d) = 3/(1 + 0.005·d + 5e-5·d²) at the light's
    // distance d from the hit, D less the hit's gap g to the wall. att is 3/1.00505 at 1 and
    // 3/2.69905 at 141: for a hit on the wall the ratio is 2.685488. Shading a point off the hit
    // moves the ratio by about 0.005 a unit.
    auto att = [](double d) { return 3.0 / (1.0 + 0.005 * d + 5e-5 * d * d); };
    auto ratio = [&](double g) { return att(1.0 - g) / att(141.0 - g); };
    auto lightBack = [&](float D) {
        placeLight(wall - D, 0.0f);
        return reflected(t);
    };
    const V nearLight = lightBack(1.0f), farLight = lightBack(141.0f);
    const float nearC[3] = {nearLight.x[0], nearLight.y[0], nearLight.z[0]};
    const float farC[3] = {farLight.x[0], farLight.y[0], farLight.z[0]};
    for (int c = 0; c < 3; ++c) {
        ASSERT_GT(farC[c], 0.0f) << c;
        EXPECT_TRUE(between(nearC[c] / farC[c], ratio(wall - reach), ratio(0.0), 1e-5)) << c;
    }
}

TEST_F(ReflectedTerrain, TracesNoShadow) {
    // Lit by the sky light alone, with no fog over the short path: the colour scales with the
    // ambient factor, which under full light is the visibility, 1.25 without a shadow, and 1 with
    // the light off. The light lies deep inside the ground, where a traced shadow would leave a
    // visibility of 0.4; the mirror image traces none.
    ASSERT_LT(wall, 8.0f);
    for (float& c : fc.lightColor) c = 0.0f;
    placeLight(wall, -100.0f);
    fc.lightIntensity = 1.0f;
    const V on = reflected(0.0f);
    fc.lightIntensity = 0.0f;
    const V off = reflected(0.0f);
    const float onC[3] = {on.x[0], on.y[0], on.z[0]}, offC[3] = {off.x[0], off.y[0], off.z[0]};
    for (int c = 0; c < 3; ++c) {
        ASSERT_GT(offC[c], 0.0f) << c;
        EXPECT_NEAR(onC[c] / offC[c], 1.25f, 1e-5f) << c;
    }
}

TEST_F(ReflectedTerrain, TextureDetailFollowsTheWholePath) {
    // A rock texture of 1024 texels whose levels are plain greys, 30 + 20·L in level L, against one
    // of plain grey 128. Under the black sky the fog only darkens, so the ratio of the two colours
    // is that of the two albedos, (grey/128)^1.6, and gives back the level read: the steep wall
    // shows no sand, and the rest of the albedo, the normal and the light are the same for both.
    // The footprint f = pathLength·pixelCone spans √2·f·1024/8 texels on every plane, so at a
    // path x the level is log2(128·√2·x·pixelCone).
    const TextureChain levels = makeTextureChain(1024, 1024, [](int level, int, int) {
        const uint32_t v = 30 + 20 * std::min(level, 10);
        return texelBgra(v, v, v);
    });
    auto colour = [&](const TextureChain& rock, float t) {
        slots[0] = rock.slot;
        build(47.5f);
        plainSky(0.0f, 0.0f, 0.0f);
        return reflected(t);
    };
    auto levelAt = [&](double x) { return std::log2(128.0 * std::sqrt(2.0) * x * fc.pixelCone); };
    for (float t : {0.0f, 20.0f, 60.0f}) {
        ASSERT_GT(levelAt(t + reach), 0.0) << t;
        ASSERT_LT(levelAt(t + wall), 10.0) << t;
        const V a = colour(grey, t), b = colour(levels, t);
        const float ratio[3] = {b.x[0] / a.x[0], b.y[0] / a.y[0], b.z[0] / a.z[0]};
        for (int c = 0; c < 3; ++c) {
            const double level = (128.0 * std::pow(ratio[c], 1.0 / 1.6) - 30.0) / 20.0;
            EXPECT_TRUE(between(level, levelAt(t + reach), levelAt(t + wall), 1e-3)) << t << " " << c;
        }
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
