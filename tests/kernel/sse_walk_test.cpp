// The SSE builds' 8×4 block walk over stub shaders and their shared 8×4 block store: which
// pixel each lane of each call samples, where its colour lands, and the adaptive decisions over
// the 8 samples of a pass.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/targets/sse/block_store_8x4.h"
#include "tests/kernel/sse_test_support.h"
#include "tests/kernel/walk_stub.h"

namespace {

using zp_vector_test::sseBuilds;
using zp_vector_test::VectorBuild;
using namespace zp_walk_stub;

constexpr uint32_t kUntouched = 0xDEADBEEFu;

// Column and row of lane l's pass-1 pixel within the 8×4 block, and each pass's step from it.
constexpr int kLaneX[8] = {0, 2, 0, 2, 4, 6, 4, 6};
constexpr int kLaneY[8] = {0, 2, 2, 0, 0, 2, 2, 0};
constexpr int kPassDx[4] = {0, 1, 0, 1};
constexpr int kPassDy[4] = {0, 1, 1, 0};

TEST(BlockStore8x4, EveryElementLandsAtItsPassAndLanePixel) {
    for (int64_t pitchBytes : {int64_t{64}, int64_t{1030}}) {  // 1030: 257.5 pixels, steps 257
        const int64_t step = pitchBytes / 4;
        std::vector<uint32_t> words(7 * step + 16, kUntouched);
        uint32_t packed[32];
        for (uint32_t i = 0; i < 32; ++i) packed[i] = i;
        uint32_t* first = words.data() + 2 * step + 3;  // the block at column 3, row 2
        zp_block_store::storeBlock8x4(first, pitchBytes, packed);
        for (int i = 0; i < 32; ++i) {
            const int p = i / 8, l = i % 8;
            EXPECT_EQ(first[(kLaneY[l] + kPassDy[p]) * step + kLaneX[l] + kPassDx[p]], static_cast<uint32_t>(i))
                << "pitch " << pitchBytes << " element " << i;
        }
        // Nothing outside the block.
        for (size_t w = 0; w < words.size(); ++w) {
            const int64_t offset = static_cast<int64_t>(w) - (2 * step + 3);
            const bool inside = offset >= 0 && offset / step < 4 && offset % step < 8;
            if (!inside) {
                EXPECT_EQ(words[w], kUntouched) << "pitch " << pitchBytes << " word " << w;
            }
        }
    }
}

// Blocks row by row from the bottom, left to right, four passes each, lanes by the lane table.
TEST(SseWalks, CallsSampleTheBlocksPassesAndLanesInOrder) {
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const WalkResult w = walk(b, false, [](float, float) { return Rgb{0.5f, 0.5f, 0.5f}; }, 1, 0);
        ASSERT_EQ(w.calls, 32) << b.name;
        for (int call = 0; call < 32; ++call) {
            const int block = call / 4, p = call % 4;
            const float bx = 16.0f + 8.0f * static_cast<float>(block % 2), by = 4.0f * static_cast<float>(block / 2);
            for (int l = 0; l < 8; ++l) {
                EXPECT_EQ(w.stub.xs[call][l], bx + 0.5f + static_cast<float>(kLaneX[l] + kPassDx[p])) << b.name << " call " << call << " lane " << l;
                EXPECT_EQ(w.stub.ys[call][l], by + 0.5f + static_cast<float>(kLaneY[l] + kPassDy[p])) << b.name << " call " << call << " lane " << l;
            }
        }
    }
}

// Every pixel of the tile gets its own sample, and nothing outside the tile is written.
TEST(SseWalks, EveryPixelHoldsItsOwnSample) {
    auto position = [](float x, float y) { return Rgb{x / 64.0f, y / 64.0f, 0.25f}; };
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const WalkResult w = walk(b, false, position);
        EXPECT_EQ(w.calls, 32) << b.name;
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) {
                const uint32_t want = (x >= 16 && y >= 16) ? pack(position(x + 0.5f, y + 0.5f)) : 0u;
                ASSERT_EQ(w.pixels[y * kFrame + x], want) << b.name << " pixel " << x << "," << y;
            }
    }
}

// Adaptive decisions over the 8 samples of a pass: calls per tile (8 blocks), and which samples
// each pass's pixel holds: 0 own, 1 s1, 12 (s1+s2)/2, 123 ((s1+s2)+s3)/3.
struct AdaptiveCase {
    const char* what;
    std::function<Rgb(int pass, float x, float y)> colour;
    int calls;
    int fill[4];
};

// Green alternating by column pair: far apart in luma across the lanes of a pass.
float busy(float x) {
    return (static_cast<int>(x) / 2) % 2 ? 1.0f : 0.0f;
}
// Green g or g + step by column pair: the 8 samples of a pass split four and four, their squared
// deviation from the mean (0.7152 step / 2)².
Rgb split(float x, float g, float step) {
    return Rgb{0.0f, (static_cast<int>(x) / 2) % 2 ? g + step : g, 0.0f};
}

const AdaptiveCase kAdaptive[] = {
    {"flat everywhere", [](int, float, float) { return Rgb{0.3f, 0.3f, 0.3f}; }, 8, {0, 1, 1, 1}},
    {"flat first pass, busy second", [](int p, float x, float) { return p == 1 ? Rgb{0.3f, 0.5f, 0.1f} : Rgb{0.2f, busy(x), 0.0f}; },
     8, {0, 1, 1, 1}},
    {"busy first pass, flat second",
     [](int p, float x, float) { return p == 2 ? Rgb{0.4f, 0.5f, 0.0f} : Rgb{0.2f, busy(x), 0.0f}; }, 16, {0, 0, 12, 12}},
    {"busy first two passes, flat third",
     [](int p, float x, float) { return p == 3 ? Rgb{0.4f, 0.5f, 0.0f} : Rgb{0.2f, busy(x), 0.0f}; }, 24, {0, 0, 0, 123}},
    {"busy everywhere", [](int, float x, float y) { return Rgb{y / 32.0f, busy(x), 0.0f}; }, 32, {0, 0, 0, 0}},
    // Each 4×4 half flat on its own, but the halves differ: the 8 samples are not flat.
    {"flat halves of different brightness",
     [](int, float x, float) { return Rgb{0.3f, static_cast<int>(x) % 8 < 4 ? 0.2f : 0.8f, 0.3f}; }, 32, {0, 0, 0, 0}},
    // Spread 0.0271 in every pass: above the second threshold (0.0144), below the third.
    {"spread between the second and third thresholds", [](int, float x, float) { return split(x, 0.2f, 0.46f); }, 24,
     {0, 0, 0, 123}},
    // Spread 0.0307 in every pass: above the third threshold too.
    {"spread above the third threshold", [](int, float x, float) { return split(x, 0.2f, 0.49f); }, 32, {0, 0, 0, 0}},
    // Green 0 or 0x1.e6cd08p-2 by column pair: the squared deviation is exactly 0.028900001f
    // (0.17f squared), equal to the third threshold, so the block goes on; one unit less of green
    // gives 0x1.d97f5ep-6, below it, and the block stops after pass 3.
    {"spread equal to the third threshold", [](int, float x, float) { return split(x, 0.0f, 0x1.e6cd08p-2f); }, 32,
     {0, 0, 0, 0}},
    {"spread just below the third threshold", [](int, float x, float) { return split(x, 0.0f, 0x1.e6cd06p-2f); }, 24,
     {0, 0, 0, 123}},
    // One block has a NaN in one lane of passes 1 and 2: it goes on to pass 3; the other seven
    // blocks stop at once.
    {"flat but for NaN lanes",
     [](int p, float x, float y) {
         const bool odd = (p == 1 && x == 16.5f && y == 16.5f) || (p == 2 && x == 17.5f && y == 17.5f);
         return Rgb{odd ? NAN : 0.3f, 0.3f, 0.3f};
     },
     10, {0, 1, 1, 1}},
};

TEST(SseWalks, AdaptiveDecisionsOverTheEightSamplesOfAPass) {
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (const AdaptiveCase& c : kAdaptive) {
            auto colour = [&](float x, float y) { return c.colour(passOf(x, y), x, y); };
            const WalkResult w = walk(b, true, colour);
            EXPECT_EQ(w.calls, c.calls) << b.name << ": " << c.what;
            if (std::string(c.what).find("NaN") != std::string::npos) continue;  // the call count says it
            for (int y = 16; y < kFrame; ++y)
                for (int x = 16; x < kFrame; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    const float qx = static_cast<float>(x & ~1) + 0.5f, qy = static_cast<float>(y & ~1) + 0.5f;
                    const Rgb s1 = colour(qx, qy), s2 = colour(qx + 1, qy + 1), s3 = colour(qx, qy + 1);
                    Rgb want = colour(px, py);
                    switch (c.fill[passOf(px, py) - 1]) {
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

TEST(SseWalks, TileSizesThatAreNoMultipleOfEightDrawNothing) {
    for (const VectorBuild& b : sseBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        for (int size : {0, -16, 12, 4}) {
            std::vector<uint32_t> pixels(kFrame * kFrame, 7u);
            Stub stub{[](float, float) { return Rgb{1, 1, 1}; }, {}, {}};
            EXPECT_EQ(b.probe().walkTile(true, size, 0, 0, kFrame * 4, pixels.data(), Stub::shade, &stub), 0) << b.name;
            for (uint32_t p : pixels) ASSERT_EQ(p, 7u);
        }
    }
}

}  // namespace
