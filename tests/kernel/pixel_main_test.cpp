// The pixel main: camera rays, the primary march against stand-in fields, the sky and haze
// classes, vignette, tone shoulder and encoding.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/pixel_main.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/zero_texture_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;

float encode(float c) { return std::sqrt(std::fmin(std::fmax(c, 0.0f), 1.0f)); }

TEST(ToneShoulder, StatedColours) {
    struct Case { float in[3]; float out[3]; };
    const Case cases[] = {
        {{0.9f, 0.9f, 0.9f}, {0.9340732f, 0.9340732f, 0.9340732f}},
        {{3.0f, 0.2f, 0.1f}, {1.0f, 0.807933f, 0.787034f}},
        {{10.0f, 10.0f, 10.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const V out = toneShoulder<B>({F(c.in[0]), F(c.in[1]), F(c.in[2])});
        EXPECT_NEAR(encode(out.x[0]), c.out[0], 2e-6f) << c.in[0];
        EXPECT_NEAR(encode(out.y[0]), c.out[1], 2e-6f) << c.in[0];
        EXPECT_NEAR(encode(out.z[0]), c.out[2], 2e-6f) << c.in[0];
    }
    // At or below the knee nothing changes; just above it the luma barely moves.
    const V dim{F(0.78f), F(0.78f), F(0.78f)};
    EXPECT_EQ(bitsOf(toneShoulder<B>(dim).x[0]), bitsOf(0.78f));
    const V knee{F(0.7801f), F(0.7801f), F(0.7801f)};
    EXPECT_NEAR(toneShoulder<B>(knee).y[0], 0.7801f, 1e-6f);
}

// Saturated colours swept through the knee in luma steps of 1e-4: no channel may jump. A colour
// whose brightest channel lies above 1 is pulled toward its grey on both sides of the knee.
TEST(ToneShoulder, ContinuousThroughTheKnee) {
    const float hues[][3] = {{1.0f, 0.42f, 0.2f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f},
                             {1.0f, 0.2f, 1.0f},  {0.3f, 1.0f, 0.1f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.9f, 0.8f}};
    for (const auto& hue : hues) {
        const float luma = hue[1] * 0.587f + hue[0] * 0.299f + hue[2] * 0.114f;
        V previous{};
        for (int i = 0; i <= 1600; ++i) {
            const float k = (0.70f + 1e-4f * i) / luma;
            const V out = toneShoulder<B>({F(hue[0] * k), F(hue[1] * k), F(hue[2] * k)});
            if (i > 0) {
                const float step = std::fmax(std::fabs(out.x[0] - previous.x[0]),
                                             std::fmax(std::fabs(out.y[0] - previous.y[0]), std::fabs(out.z[0] - previous.z[0])));
                ASSERT_LT(step, 1e-3f) << "hue " << hue[0] << " " << hue[1] << " " << hue[2] << " at luma " << 0.70f + 1e-4f * i;
            }
            previous = out;
        }
    }
    // Below the knee a colour that does not clip passes bit for bit.
    const V calm{lanes(0.9f, 0.0f, 0.5f, 1.0f), lanes(0.7f, 1.0f, 0.5f, 0.6f), lanes(0.2f, 0.9f, 0.1f, 0.0f)};
    const V out = toneShoulder<B>(calm);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bitsOf(out.x[k]), bitsOf(calm.x[k])) << k;
        EXPECT_EQ(bitsOf(out.y[k]), bitsOf(calm.y[k])) << k;
        EXPECT_EQ(bitsOf(out.z[k]), bitsOf(calm.z[k])) << k;
    }
}

// A stand-in field fed from a script of distances, one per march step, for lane 0.
struct ScriptedField {
    std::vector<float> distances;
    size_t next = 0;
    F operator()(const V&, float, B::M) { return F(next < distances.size() ? distances[next++] : 1.0e30f); }
};

// Open space up to the plane z = 2, overestimated threefold so that the march overshoots.
struct OvershootingWall {
    F operator()(const V& p, float, B::M) { return F(3.0f) * (F(2.0f) - p.z); }
};

class PrimaryMarch : public ::testing::Test {
protected:
    FrameConstants fc{};
    V ro{F(0.0f), F(0.0f), F(0.0f)};
    V rd{F(0.0f), F(0.0f), F(1.0f)};
    void SetUp() override { fc.pixelCone = 0.001f; }
    template <class Field>
    float march(Field field) { return marchPrimary<B>(fc, ro, rd, field)[0]; }
};

TEST_F(PrimaryMarch, HitBelowTheConeStopsWithoutStepping) {
    EXPECT_EQ(march(ScriptedField{{5.0f, 0.0005f}}), 3.5f);
    EXPECT_EQ(march(ScriptedField{{0.0f}}), 0.0f);  // hit at the camera
}

TEST_F(PrimaryMarch, OvershootIsBisectedToTheLastPointOutside) {
    const float t = march(OvershootingWall{});
    EXPECT_LT(t, 2.0f);
    EXPECT_GT(t, 2.0f - 4.2f / 256.0f);
    // A field that is negative at once leaves t at the camera.
    EXPECT_EQ(march(ScriptedField{{-1.0f}}), 0.0f);
}

TEST_F(PrimaryMarch, MissesPastTheFarLimitOrAfterAllIterations) {
    EXPECT_EQ(march(ScriptedField{{200.0f}}), -1.0f);
    EXPECT_EQ(march(ScriptedField{{159.8f, 0.5f}}), -1.0f);  // 111.86 + 0.35 passes the limit
    // Always just above the cone: still unresolved after 320 steps, far short of the limit.
    struct Creeping {
        F operator()(const V& p, float, B::M) { return F(2.0f * 0.001f) * p.z + F(0.0015f); }
    };
    EXPECT_EQ(march(Creeping{}), -1.0f);
}

TEST_F(PrimaryMarch, LanesMarchIndependently) {
    const V rd4{lanes(0.0f, 0.0f, 0.0f, 0.0f), lanes(0.0f, 0.0f, 0.0f, 0.0f), lanes(1.0f, 0.5f, 1.0f, 0.25f)};
    OvershootingWall wall;
    const F t = marchPrimary<B>(fc, ro, rd4, wall);
    // The wall at z = 2 lies 2, 4, 2 and 8 units along the lanes' rays.
    const float alone = march(OvershootingWall{});
    EXPECT_EQ(t[0], alone);
    EXPECT_EQ(t[2], alone);
    EXPECT_NEAR(t[1], 4.0f, 0.05f);
    EXPECT_NEAR(t[3], 8.0f, 0.1f);
}

// A frame of the pixel main, looking along +z from a chosen height over the open sea, far from
// any ground above the sea floor.
class PixelMain : public ::testing::Test {
protected:
    TileArgs args{47.5f, nullptr};
    FrameConstants fc{};
    SceneUniforms<4> uniforms{64.0f, 32.0f, {64, 64, 64, 64}, {32, 32, 32, 32}};
    TextureSlot slots[4] = {};
    void SetUp() override { bindZeroTextures(slots); }
    CameraPose pose{{200.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};

    std::vector<float> shade(F fx, F fy) {
        std::vector<float> out(16);
        PixelContext<B> ctx{&args, &fc, &uniforms, slots};
        shadePixels<B>(ctx, out.data(), fx, fy);
        return out;
    }
    // The encoded colour of a sample at the centre of the picture (vignette 1).
    std::vector<float> finish(const V& c) {
        const V toned = toneShoulder<B>(c);
        return {encode(toned.x[0]), encode(toned.y[0]), encode(toned.z[0])};
    }
};

TEST_F(PixelMain, CentreRayIsTheForwardDirection) {
    args.cameraOverride = nullptr;
    shade(F(32.0f), F(16.0f));
    const V rd = cameraRayDirection<B>(fc, F(0.0f), F(0.0f));
    EXPECT_NEAR(rd.x[0], fc.cameraForward[0], 1e-6f);
    EXPECT_NEAR(rd.y[0], fc.cameraForward[1], 1e-6f);
    EXPECT_NEAR(rd.z[0], fc.cameraForward[2], 1e-6f);
}

TEST_F(PixelMain, HazeTestIsStrict) {
    // The centre ray is (0, 0, 1): it ends the march at the camera's own height, and a level ray
    // is no sea candidate.
    args.cameraOverride = &pose;
    const V rd{F(0.0f), F(0.0f), F(1.0f)};
    for (float height : {7.388874f, std::nextafter(7.388874f, 0.0f)}) {
        pose.position[1] = height;
        const std::vector<float> out = shade(F(32.0f), F(16.0f));
        ASSERT_EQ(fc.cameraPosition[1], height);
        const V ro{F(200.0f), F(height), F(0.0f)};
        const V haze = applyFog<B>(fc, skyColor<B>(fc, rd, B::allLanes()), rd, F(kFarLimit), B::allLanes());
        const V sky = openSkyColor<B>(fc, ro, rd, B::allLanes());
        const std::vector<float> expected = finish(height < 7.388874f ? haze : sky);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[4 * c], expected[c]) << height << " channel " << c;
        EXPECT_EQ(out[12], 1.0f);
    }
}

TEST_F(PixelMain, SamplesBeyondOneEdgeOfThePictureComeOutBlack) {
    args.cameraOverride = &pose;
    // In the picture (the sea); beyond the width; beyond the height; beyond both (the sky).
    const std::vector<float> out = shade(lanes(10.5f, 70.5f, 10.5f, 70.5f), lanes(10.5f, 10.5f, 40.5f, 40.5f));
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(out[4 * c + 0], 0.0f) << c;
        EXPECT_EQ(out[4 * c + 1], 0.0f) << c;
        EXPECT_EQ(out[4 * c + 2], 0.0f) << c;
        EXPECT_GT(out[4 * c + 3], 0.0f) << c;
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[12 + k], 1.0f);
}

TEST_F(PixelMain, SampleDoesNotDependOnItsBatch) {
    args.time = 137.5f;  // night: stars, moon, clouds
    const std::vector<float> batch = shade(lanes(3.5f, 40.5f, 20.5f, 61.5f), lanes(30.5f, 25.5f, 2.5f, 17.5f));
    const float xs[4] = {3.5f, 40.5f, 20.5f, 61.5f}, ys[4] = {30.5f, 25.5f, 2.5f, 17.5f};
    for (int k = 0; k < 4; ++k) {
        const std::vector<float> alone = shade(F(xs[k]), F(ys[k]));
        for (int c = 0; c < 4; ++c) EXPECT_EQ(bitsOf(batch[4 * c + k]), bitsOf(alone[4 * c])) << k << " " << c;
    }
}

TEST_F(PixelMain, RebuildsFrameConstantsFromTheTileArguments) {
    args.time = 10.0f;
    shade(F(1.5f), F(1.5f));
    EXPECT_EQ(fc.keyTime, 10.0f);
    EXPECT_EQ(fc.keyWidth, 64.0f);
    EXPECT_EQ(fc.keyHeight, 32.0f);
    args.cameraOverride = &pose;
    shade(F(1.5f), F(1.5f));
    EXPECT_EQ(fc.hasOverride, 1);
    EXPECT_EQ(fc.cameraPosition[1], 3.0f);
}

}  // namespace
