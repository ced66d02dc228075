// The surface normal, the occlusion and soft shadow of terrain hits, and the lighting model.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kernel/terrain/shade_terrain.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;

const B::M kAll = B::allLanes();

// Points on the surface along vertical rays: found by bisecting the full field in y.
V surfacePoints(std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-30.0f, 30.0f), z(0.0f, 900.0f);
    V p;
    for (int k = 0; k < 4; ++k) {
        const float pz = z(rng), px = x(rng) + 8.0f * std::sin(0.075f * pz);
        float lo = -12.0f, hi = 20.0f;  // below and above every ground
        for (int i = 0; i < 40; ++i) {
            const float mid = 0.5f * (lo + hi);
            (surfaceDistance<B>(splat(px, mid, pz), kAll)[0] > 0.0f ? hi : lo) = mid;
        }
        p.x[k] = px;
        p.y[k] = hi;
        p.z[k] = pz;
    }
    return p;
}

TEST(SurfaceNormal, UnitLengthAndAlongTheFieldsGradient) {
    std::mt19937 rng(5);
    for (int batch = 0; batch < 60; ++batch) {
        const V p = surfacePoints(rng);
        const F t(20.0f);
        const SurfaceNormal<B> sn = surfaceNormal<B>(p, t, kAll);
        for (int k = 0; k < 4; ++k) {
            const float nx = sn.n.x[k], ny = sn.n.y[k], nz = sn.n.z[k];
            EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-5f);
            // Central differences of the same field, in double steps of the same spacing.
            const float h = 0.002f;
            auto at = [&](float dx, float dy, float dz) {
                return surfaceDistance<B>(splat(p.x[k] + dx, p.y[k] + dy, p.z[k] + dz), kAll)[0];
            };
            const float gx = at(h, 0, 0) - at(-h, 0, 0), gy = at(0, h, 0) - at(0, -h, 0), gz = at(0, 0, h) - at(0, 0, -h);
            const float len = std::sqrt(gx * gx + gy * gy + gz * gz);
            EXPECT_GT((nx * gx + ny * gy + nz * gz) / len, 0.99f) << p.x[k] << " " << p.y[k] << " " << p.z[k];
            // The field has creases (minima, maxima, clamps), so the two estimates of the slope
            // differ where one straddles a crease.
            EXPECT_NEAR(sn.gradLen[k], len / (2.0f * h), 0.3f * sn.gradLen[k]);
        }
    }
}

TEST(SurfaceNormal, LinearFieldGivesItsDirectionAndSlope) {
    struct Linear {
        F operator()(const V& p, B::M) const { return F(3.0f) * p.x + F(-4.0f) * p.y + F(12.0f) * p.z; }
    };
    for (float t : {0.0f, 100.0f}) {
        const F e = normalSpacing<B>(F(t));
        EXPECT_FLOAT_EQ(e[0], t == 0.0f ? 0.001f : 0.006f);
        const SurfaceNormal<B> r = tetrahedralNormal<B>(splat(0.01f, 0.02f, -0.01f), e, kAll, Linear{});
        EXPECT_NEAR(r.n.x[0], 3.0f / 13.0f, 1e-4f);
        EXPECT_NEAR(r.n.y[0], -4.0f / 13.0f, 1e-4f);
        EXPECT_NEAR(r.n.z[0], 12.0f / 13.0f, 1e-4f);
        EXPECT_NEAR(r.gradLen[0] / (e[0] * 4.0f), 13.0f, 0.02f);
    }
}

// Stand-in fields for the occlusion taps and the shadow steps.
struct ConstantField {
    float value;
    F operator()(const V&, B::M) const { return F(value); }
    F operator()(const V&, float, B::M) const { return F(value); }
};
// The height above the plane y = 0, times a gradient length.
struct PlaneField {
    float gradLen;
    F operator()(const V& p, B::M) const { return p.y * F(gradLen); }
};

TEST(TerrainLighting, AmbientOcclusionLimits) {
    const V p = splat(0, 0, 0), up = splat(0, 1, 0);
    // Taps exactly at their heights (corrected by the gradient length): no occlusion.
    for (float g : {0.5f, 1.0f, 2.0f})
        EXPECT_NEAR(ambientOcclusion<B>(p, up, F(g), kAll, PlaneField{g})[0], 1.0f, 1e-6f) << g;
    // Every tap on the surface: sum = 0.01 + 0.7·0.13 + 0.49·0.25 + 0.343·0.37 + 0.2401·0.49.
    const float sum = 0.01f + 0.7f * 0.13f + 0.49f * 0.25f + 0.343f * 0.37f + 0.2401f * 0.49f;
    const float touching = ambientOcclusion<B>(p, up, F(1.0f), kAll, ConstantField{0.0f})[0];
    EXPECT_NEAR(touching, 1.0f - 2.0f * sum, 1e-6f);
    // To the last bit: the heights, weights, products and partial sums, each rounded to float in
    // tap order, give sum = 0x1.df4adap-2 and 1 − 2·sum = 0x1.05a93p-4 (0.063882053).
    EXPECT_EQ(bitsOf(touching), bitsOf(0x1.05a93p-4f));
    // The gradient length is clamped to [0.25, 4] before it divides the tap distances.
    EXPECT_EQ(ambientOcclusion<B>(p, up, F(0.1f), kAll, PlaneField{0.25f})[0],
              ambientOcclusion<B>(p, up, F(0.25f), kAll, PlaneField{0.25f})[0]);
    EXPECT_EQ(ambientOcclusion<B>(p, up, F(10.0f), kAll, PlaneField{4.0f})[0],
              ambientOcclusion<B>(p, up, F(4.0f), kAll, PlaneField{4.0f})[0]);
    // Taps inside the ground (a thin ledge or fin) occlude no more than taps on the surface, so
    // a lit point never turns black.
    for (float d : {-0.05f, -1.0f, -100.0f})
        EXPECT_EQ(bitsOf(ambientOcclusion<B>(p, up, F(1.0f), kAll, ConstantField{d})[0]), bitsOf(touching)) << d;
    // Just above the floor the occlusion is left as it was.
    const float shallow = ambientOcclusion<B>(p, up, F(1.0f), kAll, ConstantField{0.001f})[0];
    EXPECT_GT(shallow, touching);
    EXPECT_NEAR(shallow, touching + 2.0f * 0.001f * (1.0f + 0.7f + 0.49f + 0.343f + 0.2401f), 1e-6f);
}

TEST(TerrainLighting, SoftShadowLimits) {
    FrameConstants fc{};
    fc.lightIntensity = 1.0f;
    const V p = splat(0, 0, 0), up = splat(0, 1, 0), L = splat(0, 1, 0);
    // Open all the way out: the penumbra never drops below 1.
    EXPECT_EQ(softShadow<B>(fc, p, up, L, kAll, ConstantField{100.0f})[0], 1.0f);
    // A negative distance at the first step: full shadow keeps 0.15 of the light, not less.
    EXPECT_EQ(softShadow<B>(fc, p, up, L, kAll, ConstantField{-1.0f})[0], 0.15f);
    // A field of 0.05 everywhere: res = min over the steps of 16·0.05/s, the last s the least.
    {
        float res = 1.0f, s = 0.02f;
        for (int i = 0; i < 24 && !(res < 0.001f || s > 12.0f); ++i) {
            res = std::fmin(res, (0.05f * 16.0f) / s);
            s = s + 0.05f;
        }
        EXPECT_FLOAT_EQ(softShadow<B>(fc, p, up, L, kAll, ConstantField{0.05f})[0], res * 0.85f + 0.15f);
    }
    // The light off: no trace at all.
    fc.lightIntensity = 0.0f;
    EXPECT_EQ(softShadow<B>(fc, p, up, L, kAll, ConstantField{-1.0f})[0], 1.0f);
    // Lanes outside the mask carry no shadow.
    fc.lightIntensity = 1.0f;
    const F partial = softShadow<B>(fc, p, up, L, B::M{{true, false, true, false}}, ConstantField{-1.0f});
    EXPECT_EQ(partial[0], 0.15f);
    EXPECT_EQ(partial[1], 1.0f);
}

// The threshold 0.8 of the shadow steps gives the same penumbra as the full distance.
TEST(TerrainLighting, BoundedShadowEqualsTheFullOne) {
    FrameConstants fc{};
    fc.lightIntensity = 1.0f;
    auto full = [](const V& q, float, B::M m) { return sceneDistance<B>(q, std::numeric_limits<float>::infinity(), m); };
    auto bounded = [](const V& q, float thr, B::M m) { return sceneDistance<B>(q, thr, m); };
    std::mt19937 rng(9);
    const V L = {F(0.3f), F(0.5f), F(0.8124038f)};
    for (int batch = 0; batch < 20; ++batch) {
        const V p = surfacePoints(rng);
        const SurfaceNormal<B> sn = surfaceNormal<B>(p, F(10.0f), kAll);
        const F a = softShadow<B>(fc, p, sn.n, L, kAll, full), b = softShadow<B>(fc, p, sn.n, L, kAll, bounded);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bitsOf(a[k]), bitsOf(b[k]));
    }
}

class LightingModel : public ::testing::Test {
protected:
    FrameConstants fc{};
    void SetUp() override {
        for (int c = 0; c < 3; ++c) {
            fc.lightColor[c] = 1.0f + 0.5f * c;
            fc.skyLightColor[c] = 0.2f + 0.1f * c;
        }
    }
    V colour(const V& nb, const V& L, float dist, float AO, float shadow) {
        const V alb{F(0.5f), F(0.5f), F(0.5f)};
        const V rd = splat(0, -1, 0);
        return lightTerrain<B>(fc, alb, nb, rd, LightVector<B>{L, F(dist)}, F(AO), F(shadow));
    }
};

TEST_F(LightingModel, WithoutLightOnlyTheSkyTermsRemain) {
    fc.lightIntensity = 0.0f;
    for (int c = 0; c < 3; ++c) fc.lightColor[c] = 0.0f;
    // A face looking straight down gets 0.1 of the ambient term and the full bounce.
    const V c = colour(splat(0, -1, 0), splat(0, 1, 0), 10.0f, 1.0f, 1.0f);
    const float amb[3] = {0.42f, 0.5f, 0.62f}, bounce[3] = {0.5f, 0.36f, 0.26f};
    const float got[3] = {c.x[0], c.y[0], c.z[0]};
    for (int ch = 0; ch < 3; ++ch) {
        const float sky = fc.skyLightColor[ch];
        EXPECT_NEAR(got[ch], 0.1f * sky * 0.5f * amb[ch] + 0.25f * sky * 0.5f * bounce[ch], 1e-6f) << ch;
    }
}

TEST_F(LightingModel, FalloffVisibilityAndOcclusion) {
    fc.lightIntensity = 1.0f;
    for (int c = 0; c < 3; ++c) fc.skyLightColor[c] = 0.0f;
    // Lit head-on, viewed from above: diffuse 1, the mirror ray points at the light (specular 1).
    const V up = splat(0, 1, 0);
    auto red = [&](float dist, float AO, float shadow) { return colour(up, up, dist, AO, shadow).x[0]; };
    // att = 3 at the light, 1.5 at 100; vis caps at 1.25.
    EXPECT_NEAR(red(0.0f, 1.0f, 1.0f), 3.0f * 1.25f * 0.5f * 1.3f, 1e-5f);
    EXPECT_NEAR(red(100.0f, 1.0f, 1.0f), 1.5f * 1.25f * 0.5f * 1.3f, 1e-5f);
    EXPECT_NEAR(red(141.0f, 1.0f, 1.0f), 1.1115022f * 1.25f * 0.5f * 1.3f, 1e-5f);
    // Full shadow with AO 1 keeps 0.4 of the light; AO scales the whole colour.
    EXPECT_NEAR(red(0.0f, 1.0f, 0.15f), 3.0f * 0.4f * 0.5f * 1.3f, 1e-5f);
    EXPECT_NEAR(red(0.0f, 0.5f, 1.0f), 0.5f * 3.0f * 1.125f * 0.5f * 1.3f, 1e-5f);
    // Facing away from the light: no diffuse, but the mirror ray can still catch it.
    const V side = colour(up, splat(0, -1, 0), 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(side.x[0], 0.0f);
}

}  // namespace
