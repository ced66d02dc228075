// The vector builds' block walks over stub shaders: which pixel each lane of each call samples,
// where its colour lands, and the adaptive decisions (16-sample statistic; passes in pairs for
// the AVX-512 builds).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/kernel/vector_test_support.h"
#include "tests/kernel/walk_stub.h"

namespace {

using zp_vector_test::VectorBuild;
using zp_vector_test::vectorBuilds;
using namespace zp_walk_stub;

bool isAvx512(const VectorBuild& b) {
    return b.probe().width == 32;
}

TEST(VectorWalks, FirstCallSamplesTheQuadsOfTheLaneTable) {
    const float laneX[16] = {0.5f, 2.5f, 0.5f, 2.5f, 4.5f, 6.5f, 4.5f, 6.5f, 0.5f, 2.5f, 0.5f, 2.5f, 4.5f, 6.5f, 4.5f, 6.5f};
    const float laneY[16] = {0.5f, 2.5f, 2.5f, 0.5f, 0.5f, 2.5f, 2.5f, 0.5f, 4.5f, 6.5f, 6.5f, 4.5f, 4.5f, 6.5f, 6.5f, 4.5f};
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (int tileX : {0, 1}) {
            const WalkResult w = walk(b, false, [](float, float) { return Rgb{0.5f, 0.5f, 0.5f}; }, tileX, 0);
            ASSERT_FALSE(w.stub.xs.empty());
            const std::vector<float>& x = w.stub.xs[0];
            const std::vector<float>& y = w.stub.ys[0];
            for (int l = 0; l < 16; ++l) {
                EXPECT_EQ(x[l], laneX[l] + 16.0f * tileX) << b.name << " lane " << l;
                EXPECT_EQ(y[l], laneY[l]) << b.name << " lane " << l;
                if (isAvx512(b)) {  // lanes 16-31: pass 2 of the same quads
                    EXPECT_EQ(x[16 + l], laneX[l] + 16.0f * tileX + 1.0f) << b.name << " lane " << 16 + l;
                    EXPECT_EQ(y[16 + l], laneY[l] + 1.0f) << b.name << " lane " << 16 + l;
                }
            }
        }
    }
}

// Every pixel of the tile gets its own sample, and nothing outside the tile is written.
TEST(VectorWalks, EveryPixelHoldsItsOwnSample) {
    auto position = [](float x, float y) { return Rgb{x / 64.0f, y / 64.0f, 0.25f}; };
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const WalkResult w = walk(b, false, position);
        EXPECT_EQ(w.calls, isAvx512(b) ? 8 : 16) << b.name;
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) {
                const uint32_t want = (x >= 16 && y >= 16) ? pack(position(x + 0.5f, y + 0.5f)) : 0u;
                ASSERT_EQ(w.pixels[y * kFrame + x], want) << b.name << " pixel " << x << "," << y;
            }
    }
}

// Adaptive decisions, per build family: calls per tile, and the colour of a pixel of each pass
// in terms of that quad's samples s1..s4.
struct AdaptiveCase {
    const char* what;
    std::function<Rgb(int pass, float x, float y)> colour;
    int avx2Calls, avx512Calls;
    // Which samples each pass's pixel holds: 0 own, 1 s1, 12 (s1+s2)/2, 123 (s1+s2+s3)/3.
    int avx2Fill[4], avx512Fill[4];
};

// Green alternating by column pair: far apart in luma across the lanes of a pass.
float busy(float x) {
    return (static_cast<int>(x) / 2) % 2 ? 1.0f : 0.0f;
}

const AdaptiveCase kAdaptive[] = {
    {"flat everywhere", [](int, float, float) { return Rgb{0.3f, 0.3f, 0.3f}; }, 4, 4, {0, 1, 1, 1}, {0, 1, 1, 1}},
    {"flat first pass, busy second", [](int p, float x, float) { return p == 1 ? Rgb{0.3f, 0.5f, 0.1f} : Rgb{0.2f, busy(x), 0.0f}; },
     4, 4, {0, 1, 1, 1}, {0, 1, 1, 1}},
    {"busy first pass, flat second",
     [](int p, float x, float) { return p == 2 ? Rgb{0.4f, 0.5f, 0.0f} : Rgb{0.2f, busy(x), 0.0f}; }, 8, 4,
     {0, 0, 12, 12}, {0, 0, 12, 12}},
    {"busy first two passes, flat third",
     [](int p, float x, float) { return p == 3 ? Rgb{0.4f, 0.5f, 0.0f} : Rgb{0.2f, busy(x), 0.0f}; }, 12, 8,
     {0, 0, 0, 123}, {0, 0, 0, 0}},
    {"busy everywhere", [](int, float x, float y) { return Rgb{y / 32.0f, busy(x), 0.0f}; }, 16, 8, {0, 0, 0, 0},
     {0, 0, 0, 0}},
    // One block has a NaN in one lane of passes 1 and 2: it goes on to pass 3 (AVX2) or to its second
    // call; the other three blocks stop at once.
    {"flat but for NaN lanes",
     [](int p, float x, float y) {
         const bool odd = (p == 1 && x == 16.5f && y == 16.5f) || (p == 2 && x == 17.5f && y == 17.5f);
         return Rgb{odd ? NAN : 0.3f, 0.3f, 0.3f};
     },
     6, 5, {0, 1, 1, 1}, {0, 1, 1, 1}},
};

TEST(VectorWalks, AdaptiveDecisionsOverTheWholeBlock) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (const AdaptiveCase& c : kAdaptive) {
            auto colour = [&](float x, float y) { return c.colour(passOf(x, y), x, y); };
            const WalkResult w = walk(b, true, colour);
            EXPECT_EQ(w.calls, isAvx512(b) ? c.avx512Calls : c.avx2Calls) << b.name << ": " << c.what;
            if (std::string(c.what).find("NaN") != std::string::npos) continue;  // fills checked above
            const int* fill = isAvx512(b) ? c.avx512Fill : c.avx2Fill;
            for (int y = 16; y < kFrame; ++y)
                for (int x = 16; x < kFrame; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    const float qx = static_cast<float>(x & ~1) + 0.5f, qy = static_cast<float>(y & ~1) + 0.5f;
                    const Rgb s1 = colour(qx, qy), s2 = colour(qx + 1, qy + 1), s3 = colour(qx, qy + 1);
                    Rgb want = colour(px, py);
                    switch (fill[passOf(px, py) - 1]) {
                        case 1: want = s1; break;
                        case 12: want = {(s1.r + s2.r) * 0.5f, (s1.g + s2.g) * 0.5f, (s1.b + s2.b) * 0.5f}; break;
                        case 123:
                            want = {((s1.r + s2.r) + s3.r) * 0.33333334f, ((s1.g + s2.g) + s3.g) * 0.33333334f,
                                    ((s1.b + s2.b) + s3.b) * 0.33333334f};
                            break;
                    }
                    ASSERT_EQ(w.pixels[y * kFrame + x], pack(want)) << b.name << ": " << c.what << " at " << x << "," << y;
                }
        }
    }
}

TEST(VectorWalks, AFilledQuadAveragesItsTwoSamples) {
    // s1 = 0.2 and s2 = 0.4 in red: the two filled pixels store trunc(0.3 × 256) = 76.
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const WalkResult w = walk(b, true, [](float x, float y) {
            const int p = passOf(x, y);
            return p == 2 ? Rgb{0.4f, 0.5f, 0.0f} : Rgb{0.2f, busy(x), 0.0f};
        });
        EXPECT_EQ((w.pixels[16 * kFrame + 17] >> 16) & 0xFF, 76u) << b.name;  // pass 4 of the first quad
        EXPECT_EQ((w.pixels[17 * kFrame + 16] >> 16) & 0xFF, 76u) << b.name;  // pass 3
    }
}

TEST(VectorWalks, TileSizesThatAreNoMultipleOfEightDrawNothing) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (int size : {0, -16, 12}) {
            std::vector<uint32_t> pixels(kFrame * kFrame, 7u);
            Stub stub{[](float, float) { return Rgb{1, 1, 1}; }, {}, {}};
            EXPECT_EQ(b.probe().walkTile(true, size, 0, 0, kFrame * 4, pixels.data(), Stub::shade, &stub), 0) << b.name;
            for (uint32_t p : pixels) ASSERT_EQ(p, 7u);
        }
    }
}

}  // namespace
