// The reference build's tile entries: block walk, passes, sparse-shading thresholds, fills and
// pixel packing, driven by stub shaders; and the adaptive entry against the full one on the scene.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kernel/pixel_main.h"
#include "kernel/scalar/block_walk.h"
#include "kernel/kernel_entries.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/zero_texture_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;

// A shader from a function of (pass index of this block, lane, fx, fy) to an RGB colour.
struct StubShader {
    // Gets the pass-order number of this call (the count of earlier calls on the same shader), so
    // a lambda can tell passes apart by call % 4 while every block takes the same number of
    // passes, and can tell lanes apart by lane.
    std::function<void(int call, int lane, float fx, float fy, float* rgb)> colour;
    int calls = 0;
    std::vector<std::pair<float, float>> samples;
    // Writes the planar block layout the walk reads: four reds, then four greens, then four blues,
    // then alpha 1.0 for all four lanes. It also keeps every lane's sample position in call order,
    // which lets the tests see exactly which points were shaded.
    void operator()(float* out, F fx, F fy) {
        for (int k = 0; k < 4; ++k) {
            float rgb[3];
            colour(calls, k, fx[k], fy[k], rgb);
            out[k] = rgb[0];
            out[4 + k] = rgb[1];
            out[8 + k] = rgb[2];
            out[12 + k] = 1.0f;
            samples.emplace_back(fx[k], fy[k]);
        }
        ++calls;
    }
};

// A frame of 48×64 pixels filled with a sentinel.
struct Frame {
    static constexpr int kWidth = 48, kHeight = 64;
    // The sentinel shows any pixel the walk never wrote, both outside the tile and inside it.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0xDEADBEEFu);
    uint32_t at(int x, int y) const { return pixels[y * kWidth + x]; }
    // Row pitch in bytes: 48 pixels × 4 bytes = 192.
    int32_t pitch() const { return kWidth * 4; }
};

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }
// The tests' numbers agree with packing that truncates c·256 and clamps it to 0..255. So code(5) =
// 5.5/256 gives 5.5, which packs to 5, and the half keeps the value clear of either neighbour.
float code(int value) { return (value + 0.5f) / 256.0f; }  // packs back to value

// Sparse shading is off here, so each of the tile's sixteen 4×4 blocks takes all four passes: 16 ×
// 4 = 64 calls. The first sample is the centre of the tile's top-left pixel, (16.5, 32.5).
TEST(TileWalk, EveryPixelComesFromItsOwnCentreInPassAndLaneOrder) {
    // The tile at (1, 2) covers columns 16-31 and buffer rows 32-47.
    Frame frame;
    StubShader shader;
    shader.colour = [](int call, int lane, float fx, float fy, float* rgb) {
        rgb[0] = code(static_cast<int>(fx - 0.5f));
        rgb[1] = code(static_cast<int>(fy - 0.5f));
        // call % 4 is pass − 1 only because, with sparse shading off, every block makes its four
        // calls in a row.
        rgb[2] = code(4 * (call % 4) + lane);  // pass − 1 and lane
    };
    walkTile(shader, false, 16, 1, 2, frame.pitch(), frame.pixels.data());
    EXPECT_EQ(shader.calls, 64);
    EXPECT_EQ(shader.samples.front(), std::make_pair(16.5f, 32.5f));

    // Pass and lane of each pixel of a block, by row dy and column dx.
    const int passOf[4][4] = {{1, 4, 1, 4}, {3, 2, 3, 2}, {1, 4, 1, 4}, {3, 2, 3, 2}};
    // Each pass gives each lane one 2×2 quad: lane 0 top-left, 3 top-right, 2 bottom-left, 1
    // bottom-right. Inside a quad, pass 1 shades the top-left pixel, pass 4 the top-right, pass 3
    // the bottom-left and pass 2 the bottom-right.
    const int laneOf[4][4] = {{0, 0, 3, 3}, {0, 0, 3, 3}, {2, 2, 1, 1}, {2, 2, 1, 1}};
    for (int y = 0; y < Frame::kHeight; ++y) {
        for (int x = 0; x < Frame::kWidth; ++x) {
            const uint32_t p = frame.at(x, y);
            const bool inTile = x >= 16 && x < 32 && y >= 32 && y < 48;
            if (!inTile) {
                ASSERT_EQ(p, 0xDEADBEEFu) << x << ", " << y;
                continue;
            }
            ASSERT_EQ(channel(p, 24), 255u);
            ASSERT_EQ(channel(p, 16), static_cast<uint32_t>(x)) << x << ", " << y;
            ASSERT_EQ(channel(p, 8), static_cast<uint32_t>(y)) << x << ", " << y;
            const int dx = x % 4, dy = y % 4;
            // Example: pixel (17, 32) has dx 1 and dy 0, so pass 4 and lane 0, and blue should be
            // 4·3 + 0 = 12.
            ASSERT_EQ(channel(p, 0), static_cast<uint32_t>(4 * (passOf[dy][dx] - 1) + laneOf[dy][dx]))
                << x << ", " << y;
        }
    }
}

TEST(TileWalk, FlatShaderStopsEveryBlockAfterOnePass) {
    Frame frame;
    StubShader shader;
    shader.colour = [](int, int, float, float, float* rgb) { rgb[0] = 0.25f, rgb[1] = 0.5f, rgb[2] = 0.75f; };
    // Sparse shading is on. All four lanes are equal, so every one of the 16 blocks is flat after
    // one call.
    walkTile(shader, true, 16, 0, 0, frame.pitch(), frame.pixels.data());
    EXPECT_EQ(shader.calls, 16);
    // Pixels that passes 2–4 would have shaded take the pass-1 colour. 0.25, 0.5 and 0.75 pack to
    // 0x40, 0x80 and 0xC0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(frame.at(x, y), 0xFF4080C0u) << x << ", " << y;
}

// Greys at 0.5 ± spread, two lanes above and two below.
void spreadGreys(float spread, int lane, float* rgb) {
    // All channels are equal and the luma weights sum to 1, so luma is g itself. Every lane then
    // lies exactly spread from the mean of 0.5, and the statistic is spread².
    const float g = (lane % 2 == 0) ? 0.5f + spread : 0.5f - spread;
    rgb[0] = rgb[1] = rgb[2] = g;
}

// Only the tested pass is narrow; every other pass has spread 0.4 (0.16 squared), so it is wide. A
// block stops at the tested pass when d² is under that pass's threshold, and otherwise runs all
// four. Examples: 0.16² = 0.0256 stops pass 3 and 0.175² = 0.030625 does not, which brackets
// 0.0289 = 0.17².
TEST(TileWalk, ThresholdsOfTheThreePasses) {
    struct Case { int testedPass; float d; int expectedPasses; };
    const Case cases[] = {
        {1, 0.03f, 1}, {1, 0.04f, 4},    // earlier passes wide, later ones too
        {2, 0.115f, 2}, {2, 0.125f, 4},
        {3, 0.16f, 3}, {3, 0.175f, 4},
    };
    for (const Case& c : cases) {
        Frame frame;
        StubShader shader;
        shader.colour = [&](int call, int lane, float, float, float* rgb) {
            const int pass = call % 4 + 1;
            spreadGreys(pass == c.testedPass ? c.d : 0.4f, lane, rgb);
        };
        int passes = 0;
        BlockColours colours;
        // The returned count is the number of passes shadeBlock ran on this fresh shader, whose
        // calls start at 0.
        passes = shadeBlock(shader, colours, 0.5f, 0.5f, true);
        EXPECT_EQ(passes, c.expectedPasses) << "pass " << c.testedPass << " d " << c.d;
    }
}

// The statistic as its steps read: Rec. 709 luma, mean from channel sums, largest squared deviation.
float spreadOf(const float* rgba) {
    // The additions are grouped as the statistic's steps are grouped. The test compares against
    // the next float above, so a different order could move s by an ulp.
    auto sum = [&](int c) { return (rgba[4 * c + 1] + rgba[4 * c + 3]) + (rgba[4 * c + 0] + rgba[4 * c + 2]); };
    const float mean = 0.25f * (0.0722f * sum(2) + (0.7152f * sum(1) + 0.2126f * sum(0)));
    float s = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float d = (0.0722f * rgba[8 + k] + (0.7152f * rgba[4 + k] + 0.2126f * rgba[k])) - mean;
        s = std::fmax(s, d * d);
    }
    return s;
}

TEST(SparseShading, SpreadEqualToTheThresholdOrNanGoesOn) {
    // Planar layout: reds of lanes 0–3, then greens, then blues, then four alphas of 1.
    const float colours[16] = {0.1f, 0.9f, 0.4f, 0.35f, 0.2f, 0.6f, 0.5f, 0.45f, 0.3f, 0.1f, 0.8f, 0.5f, 1, 1, 1, 1};
    const float s = spreadOf(colours);
    // A spread equal to the threshold is not flat; only a threshold strictly above the spread, its
    // next float up, is.
    EXPECT_FALSE(passIsFlat(colours, s));
    EXPECT_TRUE(passIsFlat(colours, std::nextafter(s, 1.0f)));
    float withNan[16];
    std::copy(colours, colours + 16, withNan);
    withNan[6] = NAN;  // green of lane 2
    // A NaN channel makes the pass count as not flat, even under a threshold of 1e30.
    EXPECT_FALSE(passIsFlat(withNan, 1.0e30f));
    EXPECT_EQ(kSpreadThresholds[2], 0.028900001f);
    EXPECT_EQ(bitsOf(kSpreadThresholds[2]), 0x3CECBFB2u);
}

TEST(SparseShading, WidePassOneAndFlatPassTwoFillsWithTheMean) {
    // Pass-1 greys 0.3, 0.7, 0.3, 0.7; pass 2 all 0.5: the block stops after pass 2.
    Frame frame;
    StubShader shader;
    shader.colour = [](int call, int lane, float, float, float* rgb) {
        // Pass 1 alternates 0.3 and 0.7, a spread of 0.2² = 0.04, so it is wide. Pass 2 is all
        // 0.5, so it is flat, and the block stops after two calls.
        const float g = call % 4 == 0 ? (lane % 2 == 0 ? 0.3f : 0.7f) : 0.5f;
        rgb[0] = rgb[1] = rgb[2] = g;
    };
    walkTile(shader, true, 4, 0, 0, frame.pitch(), frame.pixels.data());
    EXPECT_EQ(shader.calls, 2);
    auto grey = [](uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; };
    // Lane 0's quad at (0, 0): pass 1 at (0, 0), pass 2 at (1, 1), fills at (1, 0) and (0, 1).
    EXPECT_EQ(frame.at(0, 0), grey(76));
    EXPECT_EQ(frame.at(1, 1), grey(128));
    // Each fill pixel is the mean of its lane's two shaded values. For lane 0, (0.3 + 0.5)/2 =
    // 0.4, and 0.4·256 = 102.4 gives 102. For lane 1, (0.7 + 0.5)/2 = 0.6 gives 153.
    EXPECT_EQ(frame.at(1, 0), grey(102));
    EXPECT_EQ(frame.at(0, 1), grey(102));
    // Lane 1's quad at (2, 2).
    EXPECT_EQ(frame.at(2, 2), grey(179));
    EXPECT_EQ(frame.at(3, 3), grey(128));
    EXPECT_EQ(frame.at(3, 2), grey(153));
    EXPECT_EQ(frame.at(2, 3), grey(153));
}

TEST(SparseShading, FlatPassThreeFillsPassFourWithAThirdOfTheSum) {
    BlockColours c;
    StubShader shader;
    shader.colour = [](int call, int lane, float, float, float* rgb) {
        // Rows are passes 1–3. Passes 1 and 2 spread 0.4 and are wide; pass 3 spreads 0.005 and is
        // flat.
        const float g[3][4] = {{0.1f, 0.9f, 0.1f, 0.9f}, {0.9f, 0.1f, 0.9f, 0.1f}, {0.3f, 0.31f, 0.3f, 0.31f}};
        rgb[0] = rgb[1] = rgb[2] = g[call][lane];
    };
    EXPECT_EQ(shadeBlock(shader, c, 0.5f, 0.5f, true), 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c.pass[3][i], ((c.pass[0][i] + c.pass[1][i]) + c.pass[2][i]) * 0.33333334f) << i;
    // For alpha, 3 × 0.33333334f rounds to exactly 1.0f.
    EXPECT_EQ(c.pass[3][12], 1.0f);  // alpha is filled the same way
}

TEST(PixelPacking, ChannelValues) {
    struct Case { float c; uint32_t expected; };
    // Negative and NaN values give 0, and values of 1 or more give 255. The step from 254 to 255
    // falls at 255/256 = 0.99609375.
    const Case cases[] = {{-1.0f, 0}, {NAN, 0}, {0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {INFINITY, 255},
                          {-INFINITY, 0}, {0.99609375f, 255}, {0.9960937f, 254}};
    for (const Case& c : cases) EXPECT_EQ(packChannel<B>(c.c), c.expected) << c.c;
    // Bytes from high to low are alpha, red, green, blue: 2.0 clamps to 0xFF, −1.0 to 0x00, 0.5
    // gives 0x80, and 1.0 gives alpha 0xFF.
    EXPECT_EQ(packPixel<B>(2.0f, -1.0f, 0.5f, 1.0f), 0xFFFF0080u);
}

TEST(TileEntries, TileSizesThatAreNotWholeBlocksWriteNothing) {
    setUniforms(64.0f, 64.0f);
    // Each size here is zero, negative or not a multiple of 4.
    for (int32_t size : {0, -16, 6, 17}) {
        Frame frame;
        renderTile(size, 0, 0, 0, 48, 64, frame.pitch(), frame.pixels.data(), 1.0f, 0, nullptr);
        renderTileAdaptive(size, 0, 0, 0, 48, 64, frame.pitch(), frame.pixels.data(), 1.0f, 0, nullptr);
        for (uint32_t p : frame.pixels) ASSERT_EQ(p, 0xDEADBEEFu) << size;
    }
}

// The scene's own shader, recording which samples the walk asked for.
struct RecordingSceneShader {
    PixelContext<B> context;
    std::vector<std::pair<float, float>> samples;
    // Shades with the scene's own shadePixels, so the walk's output can match the adaptive entry.
    // Recording the samples separates the shaded pixels from the filled ones.
    void operator()(float* out, F fx, F fy) {
        shadePixels<B>(context, out, fx, fy);
        for (int k = 0; k < 4; ++k) samples.emplace_back(fx[k], fy[k]);
    }
};

TEST(TileEntries, AdaptiveShadedPixelsEqualTheFullEntry) {
    constexpr int kW = 128, kH = 96;
    setUniforms(static_cast<float>(kW), static_cast<float>(kH));
    bindZeroTextures();
    for (float time : {0.0f, 47.5f, 100.0f, 137.5f}) {
        std::vector<uint32_t> full(kW * kH, 0), adaptive(kW * kH, 0), entry(kW * kH, 0);
        TileArgs args{time, nullptr};
        FrameConstants fc{};
        RecordingSceneShader shader{{&args, &fc, &sceneUniforms, textureSlots}, {}};
        for (int ty = 0; ty < kH / 16; ++ty) {
            for (int tx = 0; tx < kW / 16; ++tx) {
                // The same 8×6 grid of 16-pixel tiles is rendered three ways: by the full entry,
                // by the adaptive entry, and by the recording walk with sparse shading on.
                renderTile(16, 0, tx, ty, kW, kH, kW * 4, full.data(), time, 0, nullptr);
                renderTileAdaptive(16, 0, tx, ty, kW, kH, kW * 4, entry.data(), time, 0, nullptr);
                walkTile(shader, true, 16, tx, ty, kW * 4, adaptive.data());
            }
        }
        EXPECT_EQ(entry, adaptive) << time;
        EXPECT_LT(shader.samples.size(), static_cast<size_t>(kW * kH)) << "some blocks stop early at " << time;
        // Only pixels the walk actually shaded must equal the full entry; filled pixels may differ
        // from it.
        for (const auto& [fx, fy] : shader.samples) {
            // Samples sit at pixel centres x + 0.5, so truncation gives the pixel.
            const int x = static_cast<int>(fx), y = static_cast<int>(fy);
            ASSERT_EQ(adaptive[y * kW + x], full[y * kW + x]) << "time " << time << " pixel " << x << ", " << y;
        }
    }
}

}  // namespace
