// Stills of the reference build through the render engine, with the scene's own textures, at
// times from dawn through the day to night: structural facts of the picture. (Exact pictures
// are compared with committed goldens in reference_stills_test.)

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "kernel/frame/frame_constants_build.h"
#include "kernel/pixel_main.h"
#include "kernel/kernel_entries.h"
#include "tests/kernel/engine_frame.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;

constexpr int kWidth = 160, kHeight = 96;
constexpr float kTimes[] = {0.0f, 30.0f, 47.5f, 92.5f, 137.5f};

struct Still {
    float time;
    std::vector<uint32_t> pixels;  // row 0 at the bottom
    uint32_t at(int x, int y) const { return pixels[y * kWidth + x]; }
};

// ZP_STILLS_DIR, when set, receives each still as a PPM picture for a look by eye.
void saveForInspection(const Still& s) {
    const char* dir = std::getenv("ZP_STILLS_DIR");
    if (!dir) return;
    char name[64];
    std::snprintf(name, sizeof name, "/scalar-%06.1f.ppm", s.time);
    FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
    for (int y = kHeight - 1; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = s.at(x, y);
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

// Every pixel of a frame of the reference build, row 0 at the bottom.
std::vector<uint32_t> renderFrame(RenderEngine& engine, float time, int width, int height) {
    return engineFrame(engine, "scalar", width, height, time, false);
}

int blackPixels(const std::vector<uint32_t>& pixels) {
    int black = 0;
    for (uint32_t p : pixels) black += (p & 0xFFFFFFu) == 0;
    return black;
}

class ScalarStills : public ::testing::Test {
protected:
    static std::vector<Still>* stills;
    static void SetUpTestSuite() {
        stills = new std::vector<Still>;
        RenderEngineHandle engine = createRenderEngine();
        for (float time : kTimes) {
            Still s{time, renderFrame(*engine, time, kWidth, kHeight)};
            saveForInspection(s);
            stills->push_back(std::move(s));
        }
    }
    static void TearDownTestSuite() {
        delete stills;
        stills = nullptr;
    }
};
std::vector<Still>* ScalarStills::stills = nullptr;

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

TEST_F(ScalarStills, OpaqueAndNoBlackPixels) {
    // A channel that is not a number leaves the pixel main as 0: a pixel of three zeros is one
    // that went wrong (a black sky, a NaN from the water or the terrain).
    for (const Still& s : *stills) {
        for (uint32_t p : s.pixels) ASSERT_EQ(p >> 24, 0xFFu) << s.time;
        EXPECT_EQ(blackPixels(s.pixels), 0) << "black pixels at time " << s.time;
    }
}

// At 640×360 thin ledges and fins come into view, where the occlusion taps along the normal
// enter the rock; the light on them must still show, by day (30 s) and by moonlight (137.5 s).
TEST(ScalarFrames, LitRockIsNeverBlack) {
    RenderEngineHandle engine = createRenderEngine();
    for (float time : {30.0f, 137.5f})
        EXPECT_EQ(blackPixels(renderFrame(*engine, time, 640, 360)), 0) << "black pixels at time " << time;
}

TEST_F(ScalarStills, SkyAboveAndGroundOrSeaBelow) {
    for (const Still& s : *stills) {
        // Which class each pixel of the top and bottom rows falls in, by the kernel's own march.
        FrameConstants fc{};
        TextureSlot slots[4] = {};
        buildFrameConstants<B>(fc, s.time, static_cast<float>(kWidth), static_cast<float>(kHeight), nullptr, slots);
        const V ro{F(fc.cameraPosition[0]), F(fc.cameraPosition[1]), F(fc.cameraPosition[2])};
        auto field = [](const V& p, float thr, B::M m) { return sceneDistance<B>(p, thr, m); };
        int topMisses = 0, bottomHits = 0;
        for (int x = 0; x < kWidth; x += 4) {
            for (int row : {kHeight - 1, 0}) {
                F fx, fy;
                for (int k = 0; k < 4; ++k) fx[k] = x + k + 0.5f, fy[k] = row + 0.5f;
                const F u = ((fx + fx) - F(kWidth)) / F(kHeight), v = ((fy + fy) - F(kHeight)) / F(kHeight);
                const V rd = cameraRayDirection<B>(fc, u, v);
                const F t = marchPrimary<B>(fc, ro, rd, field);
                const F tS = B::select(t < F(0.0f), F(kNoHit), t);
                const F tw = seaMarch<B>(fc, ro, rd, tS, kNoHit);
                for (int k = 0; k < 4; ++k) {
                    const bool surface = t[k] > 0.0f || tw[k] < kFarLimit;
                    if (row == 0) bottomHits += surface;
                    else topMisses += !surface;
                }
            }
        }
        EXPECT_EQ(bottomHits, kWidth) << "the bottom row sees terrain or sea at " << s.time;
        EXPECT_GT(topMisses, kWidth / 2) << "the top row sees mostly sky at " << s.time;
    }
}

TEST_F(ScalarStills, DaySkyIsBlueAboveAndNightIsDark) {
    auto meanOfRow = [](const Still& s, int y, int shift) {
        int sum = 0;
        for (int x = 0; x < kWidth; ++x) sum += channel(s.at(x, y), shift);
        return sum / kWidth;
    };
    for (const Still& s : *stills) {
        const int topBlue = meanOfRow(s, kHeight - 1, 0), topRed = meanOfRow(s, kHeight - 1, 16);
        if (s.time == 30.0f || s.time == 47.5f) {
            EXPECT_GT(topBlue, topRed) << s.time;
            EXPECT_GT(topBlue, 100) << s.time;
        }
        if (s.time == 137.5f) {
            EXPECT_LT(topBlue, 80) << s.time;
        }
    }
    // The pictures change with the time of day.
    for (size_t i = 1; i < stills->size(); ++i) EXPECT_NE((*stills)[i].pixels, (*stills)[i - 1].pixels);
}

}  // namespace
