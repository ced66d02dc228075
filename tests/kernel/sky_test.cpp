// Sky colour, fog, the cloud layer and the night sky.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kernel/sky/cloud_layer.h"
#include "kernel/frame/frame_constants_build.h"
#include "kernel/sky/night_sky.h"
#include "kernel/sky/sky_color.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;

// The static slots stay zero-initialised and are shared by every call. Each call returns a fresh
// copy of the constants for a 640×360 frame.
FrameConstants frameAt(float time) {
    static TextureSlot slots[4] = {};
    FrameConstants fc{};
    buildFrameConstants<B>(fc, time, 640.0f, 360.0f, nullptr, slots);
    return fc;
}

// Normalises (x, y, z) and splats the unit vector across all lanes.
V direction(float x, float y, float z) {
    const float inv = 1.0f / std::sqrt(x * x + y * y + z * z);
    return {F(x * inv), F(y * inv), F(z * inv)};
}

// The sky colour as its formula reads, in double precision.
void referenceSky(const FrameConstants& fc, const double rd[3], double out[3]) {
    const float* S = fc.sunDirection;
    const double tw = fc.twilightFactor, day = fc.dayFactor;
    auto clamp01 = [](double x) { return std::fmin(std::fmax(x, 0.0), 1.0); };
    auto ss = [&](double x) { const double s = clamp01(x); return s * s * (3 - 2 * s); };
    // mu is the cosine of the angle between the ray and the sun.
    const double mu = rd[0] * S[0] + rd[1] * S[1] + rd[2] * S[2];
    // g is the chord length to the sun divided by 1.3. mu = 1 gives 0, and mu = −1 gives 2/1.3 ≈
    // 1.54.
    const double g = std::sqrt(std::fmax(2 * (1 - mu), 0.0)) / 1.3;
    // Glow is 1 at the sun (exp(0) − 0.4 = 0.6, divided by 0.6) and 0 where exp(−g^0.3) falls to
    // 0.4.
    const double glow = std::fmax(std::exp(-std::pow(g, 0.3)) - 0.4, 0.0) / 0.6;
    const double M = std::pow(std::fmax(mu, 0.0), 2), yUp = std::fmax(rd[1], 0.0);
    // The weight of the warm colour W is clamped to [0, 1]. The (1 − yUp)^4 factor makes it vanish
    // at the zenith, and max(tw, day) makes it vanish in deep night.
    const double a = clamp01(((1.4 * M + 0.35) * tw + (1 - tw)) * (0.6 * M * M + 0.2) * std::pow(1 - yUp, 4) *
                             std::fmax(tw, day));
    const double W[3] = {(0.95 * (1 - tw) + tw) * std::fmax(0.6 * tw, day),
                         (0.45 * tw + 0.8 * (1 - tw)) * std::fmax(0.6 * tw, day),
                         (0.2 * tw + 0.66 * (1 - tw)) * std::fmax(0.6 * tw, day)};
    // s = sqrt(yUp) blends the horizon colour into the zenith colour. A ray below the horizon gets
    // the horizon colour.
    const double s = std::sqrt(yUp);
    // The first smoothstep rises from 0 at sun height −0.12 to 1 at 0. The second factor falls
    // from 1 at 0 to 0 at 0.45. Dusk therefore peaks with the sun near the horizon and is
    // concentrated toward it by (1 − g)^5.
    const double dusk = std::pow(1 - clamp01(g), 5) * ss((S[1] + 0.12) / 0.12) * (1 - ss(S[1] / 0.45)) * 2.5;
    for (int c = 0; c < 3; ++c) {
        const double G = fc.skyHorizonColor[c] * (1 - s) + fc.skyZenithColor[c] * s;
        out[c] = 0.3 * fc.sunColor[c] * glow + (a * W[c] + (1 - a) * G) * (1 + dusk);
    }
}

TEST(SkyColor, FollowsItsFormulaThroughTheDay) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (float time : {0.0f, 3.0f, 10.0f, 30.0f, 47.5f, 80.0f, 92.0f, 100.0f, 137.5f, 175.0f}) {
        const FrameConstants fc = frameAt(time);
        for (int i = 0; i < 400; ++i) {
            V rd = direction(d(rng), d(rng), d(rng));
            // The first sample looks straight at the sun, where g = 0 and the glow is at its peak.
            if (i == 0) rd = {F(fc.sunDirection[0]), F(fc.sunDirection[1]), F(fc.sunDirection[2])};
            const V sky = skyColor<B>(fc, rd, B::allLanes());
            const double r[3] = {rd.x[0], rd.y[0], rd.z[0]};
            double expected[3];
            referenceSky(fc, r, expected);
            // The tolerance is relative, 2e-5 × (1 + expected), so bright values get
            // proportionally more room.
            ASSERT_NEAR(sky.x[0], expected[0], 2e-5 * (1 + expected[0])) << time << " #" << i;
            ASSERT_NEAR(sky.y[0], expected[1], 2e-5 * (1 + expected[1])) << time << " #" << i;
            ASSERT_NEAR(sky.z[0], expected[2], 2e-5 * (1 + expected[2])) << time << " #" << i;
        }
    }
}

TEST(SkyColor, DeepNightBelowTheHorizonIsTheHorizonColour) {
    // In the formula, max(tw, day) = 0 makes a = 0, and a ray below the horizon gives s = 0, which
    // leaves the horizon colour. Exact equality also needs the glow and dusk terms to vanish.
    const FrameConstants fc = frameAt(137.5f);  // dayFactor = twilightFactor = 0
    const V sky = skyColor<B>(fc, direction(-0.3f, -0.5f, 0.2f), B::allLanes());
    EXPECT_EQ(sky.x[0], fc.skyHorizonColor[0]);
    EXPECT_EQ(sky.y[0], fc.skyHorizonColor[1]);
    EXPECT_EQ(sky.z[0], fc.skyHorizonColor[2]);
}

TEST(Fog, Limits) {
    const FrameConstants fc = frameAt(47.5f);
    const V rd = direction(0.2f, -0.1f, 1.0f);
    const V colour{F(0.9f), F(0.1f), F(0.4f)};
    const V sky = skyColor<B>(fc, rd, B::allLanes());
    struct Case { float t; double amount; };
    // Fog starts at distance 8 with amount 1 − exp(−(0.024 (t − 8))²). For example, t = 20 gives
    // 0.024 × 12 = 0.288, and 1 − exp(−0.0829) ≈ 0.0796.
    const Case cases[] = {
        {0.0f, 0.0}, {8.0f, 0.0}, {20.0f, 1 - std::exp(-std::pow(0.024 * 12, 2))},
        {50.0f, 1 - std::exp(-std::pow(0.024 * 42, 2))}, {111.871315f, 1 - std::exp(-std::pow(0.024 * 103.871315, 2))},
        {190.0f, 1.0}, {1000.0f, 1.0},
    };
    for (const Case& c : cases) {
        const V fogged = applyFog<B>(fc, colour, rd, F(c.t), B::allLanes());
        // With no fog the colour must pass bit for bit, and with full fog it must equal the sky
        // exactly.
        if (c.amount == 0.0) {
            EXPECT_EQ(bitsOf(fogged.x[0]), bitsOf(colour.x[0])) << c.t;
            EXPECT_EQ(bitsOf(fogged.z[0]), bitsOf(colour.z[0])) << c.t;
        } else if (c.amount == 1.0) {
            EXPECT_EQ(fogged.x[0], sky.x[0]) << c.t;
            EXPECT_EQ(fogged.y[0], sky.y[0]) << c.t;
        } else {
            EXPECT_NEAR(fogAmount<B>(F(c.t))[0], c.amount, 1e-6) << c.t;
            EXPECT_NEAR(fogged.y[0], 0.1 * (1 - c.amount) + sky.y[0] * c.amount, 1e-6) << c.t;
        }
    }
    // This is the farthest partial case, and its float amount must still stay below 1.
    EXPECT_LT(fogAmount<B>(F(111.871315f))[0], 1.0f);
}

TEST(Clouds, RaysThatDoNotRiseOrReachTooFarPassUnchanged) {
    const FrameConstants fc = frameAt(47.5f);
    const V ro{F(0.0f), F(3.0f), F(10.0f)};
    // Negative, tiny and large values show that untouched rays keep their exact bits.
    const V colour{lanes(0.25f, -3.0f, 7.5f, 0.1f), lanes(0.5f, 0.5f, 0.5f, 0.5f), lanes(1e-20f, 2.0f, 0.0f, 0.75f)};
    // Level, downward, steeply downward, and barely rising (fade below 0.002).
    const V rd{lanes(0.0f, 0.3f, 0.0f, 0.0f), lanes(0.0f, -0.2f, -1.0f, 0.01f), lanes(1.0f, 0.93f, 0.0f, 0.99995f)};
    const V out = applyClouds<B>(fc, colour, ro, rd);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bitsOf(out.x[k]), bitsOf(colour.x[k])) << k;
        EXPECT_EQ(bitsOf(out.y[k]), bitsOf(colour.y[k])) << k;
        EXPECT_EQ(bitsOf(out.z[k]), bitsOf(colour.z[k])) << k;
    }
}

TEST(Clouds, SomeRisingRaysMeetClouds) {
    const FrameConstants fc = frameAt(47.5f);
    const V ro{F(0.0f), F(3.0f), F(10.0f)};
    const V colour{F(0.2f), F(0.3f), F(0.6f)};
    int changed = 0, clear = 0;
    for (int i = 0; i < 400; ++i) {
        // The angles sweep about one full turn (400 × 0.0157 ≈ 6.28). Before normalising, y stays
        // between 0.2 and 0.7.
        const float a = i * 0.0157f;
        const V rd = direction(std::cos(a), 0.2f + 0.5f * std::fabs(std::sin(3 * a)), std::sin(a));
        const V out = applyClouds<B>(fc, colour, ro, rd);
        const bool same = out.x[0] == colour.x[0] && out.y[0] == colour.y[0] && out.z[0] == colour.z[0];
        (same ? clear : changed)++;
        // A lane's result does not depend on the other lanes of its batch.
        const V mixed{lanes(rd.x[0], 0.0f, rd.x[0], 0.5f), lanes(rd.y[0], -1.0f, rd.y[0], 0.5f),
                      lanes(rd.z[0], 0.0f, rd.z[0], 0.7f)};
        // Lanes 0 and 2 repeat the ray, lane 1 looks straight down and lane 3 is another rising
        // ray. Lanes 0 and 2 must match the lone result.
        const V outMixed = applyClouds<B>(fc, colour, ro, mixed);
        ASSERT_EQ(bitsOf(outMixed.x[2]), bitsOf(out.x[0])) << i;
        ASSERT_EQ(bitsOf(outMixed.z[0]), bitsOf(out.z[0])) << i;
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(clear, 0);
}

TEST(NightSky, NightFactor) {
    FrameConstants fc = frameAt(137.5f);
    struct Case { float sunY, night; };
    // The night factor is 0 with the sun at or above the horizon, 0.5 at −0.09 and 1 from −0.18
    // down.
    const Case cases[] = {{0.0f, 0.0f}, {0.3f, 0.0f}, {-0.09f, 0.5f}, {-0.18f, 1.0f}, {-0.8f, 1.0f}};
    for (const Case& c : cases) {
        // Only the sun's height is changed; the rest of the night frame is kept.
        fc.sunDirection[1] = c.sunY;
        EXPECT_NEAR(nightFactor<B>(fc), c.night, 1e-6f) << c.sunY;
    }
}

TEST(NightSky, NothingByDayOrBelowTheHorizon) {
    const FrameConstants day = frameAt(47.5f);
    const FrameConstants night = frameAt(137.5f);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        const V rd = direction(d(rng), d(rng), d(rng));
        const V byDay = nightSkyColor<B>(day, rd, B::allLanes());
        ASSERT_EQ(byDay.x[0], 0.0f);
        ASSERT_EQ(byDay.z[0], 0.0f);
        // Below the horizon only the green channel is checked.
        if (rd.y[0] <= 0.0f) {
            ASSERT_EQ(nightSkyColor<B>(night, rd, B::allLanes()).y[0], 0.0f);
        }
    }
    // The moon mirrored below the horizon gives nothing either.
    const V below{F(night.moonDirection[0]), F(-night.moonDirection[1]), F(night.moonDirection[2])};
    EXPECT_EQ(nightSkyColor<B>(night, below, B::allLanes()).x[0], 0.0f);
}

TEST(NightSky, LookingAtTheMoon) {
    const FrameConstants fc = frameAt(137.5f);  // moon high at (0.574, 0.819, 0), night factor 1
    const V rd{F(fc.moonDirection[0]), F(fc.moonDirection[1]), F(fc.moonDirection[2])};
    const V c = nightSkyColor<B>(fc, rd, B::allLanes());
    // The moon surface factor ranges from 0.8 to 1 with value noise at 900× the ray's x and z.
    const float surface = 0.8f + 0.2f * valueNoise2<B>(F(900.0f) * rd.x, F(900.0f) * rd.z)[0];
    // Each channel is a base term plus the disc colour times the surface factor. The 2e-4
    // tolerance absorbs the glow's spread near the disc centre.
    EXPECT_NEAR(c.x[0], 0.044f + 0.80999994f * surface, 2e-4f);
    EXPECT_NEAR(c.y[0], 0.051999997f + 0.837f * surface, 2e-4f);
    EXPECT_NEAR(c.z[0], 0.072f + 0.9f * surface, 2e-4f);
    // Two disc radii away only the glow is left, and it is small.
    const float off = 2.0f * 0.0055f;
    // The moon direction is nudged along z by two disc radii and then renormalised.
    const V beside = direction(fc.moonDirection[0], fc.moonDirection[1], fc.moonDirection[2] + off);
    EXPECT_LT(nightSkyColor<B>(fc, beside, B::allLanes()).x[0], 0.05f);
}

TEST(NightSky, StarsAreLitAtTheirCentresAndDarkOneSizeAway) {
    const FrameConstants fc = frameAt(137.5f);
    // Maps a 32-bit hash to [0, 1) by multiplying by 2^−32.
    auto unit = [](uint32_t h) { return static_cast<float>(h) * 0x1p-32f; };
    // Each coordinate is truncated to an integer before hashing, so the offsets below pick
    // neighbouring lattice cells.
    auto hashAt = [&](float x, float y, float z) {
        return latticeHash<B>(B::truncToInt(F(x)), B::truncToInt(F(y)), B::truncToInt(F(z))).v[0];
    };
    int found = 0;
    // Cells of 260 × rd far from the moon (which stands toward +x), with a star in them.
    for (int cx = -200; cx < -20 && found < 5; ++cx) {
        for (int cz = -60; cz < 60 && found < 5; ++cz) {
            const int cy = 180;
            const float h = unit(hashAt(cx, cy, cz));
            // A cell holds a star only when its hash exceeds 0.965.
            if (!(h > 0.965f)) continue;
            const float jx = unit(hashAt(cx + 17.1f, cy + 17.1f, cz + 17.1f));
            const float jy = unit(hashAt(cx + 3.7f, cy + 3.7f, cz + 3.7f));
            const float jz = unit(hashAt(cx + 41.3f, cy + 41.3f, cz + 41.3f));
            // The star's centre is jittered by up to ±0.35 of a cell around the cell centre.
            const float centre[3] = {(cx + 0.5f) + 0.7f * (jx - 0.5f), (cy + 0.5f) + 0.7f * (jy - 0.5f),
                                     (cz + 0.5f) + 0.7f * (jz - 0.5f)};
            // Dividing by 260 turns cell coordinates back into a ray at the star field's
            // resolution.
            const V atCentre{F(centre[0] / 260.0f), F(centre[1] / 260.0f), F(centre[2] / 260.0f)};
            // q maps 0.965…1 onto 0…1. For example, h = 0.9825 gives q = 0.5 and brightness 0.0625
            // × 1.2 + 0.08 = 0.155.
            const float q = (h - 0.965f) / 0.035f;
            const float brightness = (q * q) * (q * q) * 1.2f + 0.08f;
            // Twinkle oscillates between 0.5 and 1 at a per-star rate of 3h + 2.
            const float twinkle =
                0.75f + 0.25f * sinRadians<B>(F(h * 40.0f + (h * 3.0f + 2.0f) * fc.keyTime))[0];
            const float c = unit(hashAt(cx + 9.9f, cy + 9.9f, cz + 9.9f));
            // Both tint ends are 0.85 in green, so tintG is 0.85 for any c.
            const float tintG = 0.85f * (1.0f - c) + 0.85f * c;
            const V lit = nightSkyColor<B>(fc, atCentre, B::allLanes());
            EXPECT_NEAR(lit.y[0], tintG * brightness * twinkle, 2e-3f) << cx << ", " << cz;
            // One star size (0.1 cells at this resolution) away along z: no star light.
            const float size = std::fmax(fc.pixelCone * 1.3f * 260.0f, 0.1f);
            // The ray is moved 1.01 star sizes along z, just past the star's edge.
            const V away{atCentre.x, atCentre.y, F((centre[2] + 1.01f * size) / 260.0f)};
            EXPECT_LT(nightSkyColor<B>(fc, away, B::allLanes()).y[0], 1e-4f) << cx << ", " << cz;
            ++found;
        }
    }
    // Exactly five stars must be found, so both checks ran five times.
    EXPECT_EQ(found, 5);
}

}  // namespace
