// The texture read: level selection, bilinear fetch with wrap-around under both addressing forms,
// the two-level blend, and reads that never leave the chain.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "kernel/frame/frame_constants_build.h"
#include "kernel/texture/texel_fetch.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/texture_test_support.h"

namespace {

using namespace zp_kernel_test;
namespace k = zp_kernel_scalar;
using M = Backend::M;
using I = Backend::I;

// Infinity and a quiet NaN stand in for degenerate footprints and coordinates; the tests below
// expect both to land on a valid level and to read only texels of the chain.
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Only the level-0 size is set and every other field is zero; the tests use this slot only for
// level selection and footprint measurement, never for a fetch.
TextureSlot sizedSlot(int32_t w, int32_t h) {
    TextureSlot s{};
    s.levelWidth[0] = w;
    s.levelHeight[0] = h;
    return s;
}

// Channel value of a texel byte, as the sampler reads it.
float channel(uint32_t texel, int shift) {
    // Takes the byte at the given shift and scales it. For 0x80FF4020, shift 16 gives 0xFF (read
    // as exactly 1.0 in OneTexelTexture), shift 8 gives 0x40 = 64 and shift 0 gives 0x20 = 32; the
    // top byte is never read.
    return static_cast<float>((texel >> shift) & 0xFF) * k::kTexelChannelScale;
}

struct Rgb {
    float r, g, b;
};
Rgb laneOf(const V3& c, int i) {
    return {c.x[i], c.y[i], c.z[i]};
}
// Compares bit patterns, so the check is exact: a sum rounded in another order, or −0 against +0,
// fails it.
void expectSameBits(const Rgb& a, const Rgb& b, const char* what) {
    EXPECT_EQ(bitsOf(a.r), bitsOf(b.r)) << what;
    EXPECT_EQ(bitsOf(a.g), bitsOf(b.g)) << what;
    EXPECT_EQ(bitsOf(a.b), bitsOf(b.b)) << what;
}
// Red comes from bits 16 to 23, green from 8 to 15, blue from 0 to 7.
Rgb texelColour(uint32_t t) {
    return {channel(t, 16), channel(t, 8), channel(t, 0)};
}

// One bilinear read of a single level, with the level, u and v the same in every lane and all
// lanes active.
V3 fetchLevel(const TextureSlot& slot, bool fast, int level, float u, float v) {
    return k::fetchBilinear<Backend>(slot, fast, I(static_cast<uint32_t>(level)), F(u), F(v), Backend::allLanes());
}

TEST(MipLevelSelection, FootprintTable) {
    struct Case {
        float footprint2;
        int level0, level1;
        float fraction;
    };
    // The level is log4 of the squared footprint: 2.0 gives lod 0.5. 0x1p26 is 4^13, which lies
    // beyond the top level 13 of an 8192 chain, so the lod stops just under 13. Infinity saturates
    // at the top with both levels 13, while NaN, negative and zero footprints fall back to level
    // 0.
    std::vector<Case> cases = {
        {0.0f, 0, 1, 0.0f},        {1.0f, 0, 1, 0.0f},       {2.0f, 0, 1, 0.5f},
        {0x1p26f, 12, 13, 0.99999905f},  // 4^13: just under 13
        {kInf, 13, 13, 0.0f},      {kNaN, 0, 1, 0.0f},       {-5.0f, 0, 1, 0.0f},
    };
    // Each power 4^j up to j = 12 lands exactly on level j with fraction 0, and level j + 1 is the
    // second level.
    for (int j = 0; j <= 12; ++j) cases.push_back({std::ldexp(1.0f, 2 * j), j, j < 13 ? j + 1 : 13, 0.0f});
    const TextureSlot slot = sizedSlot(8192, 8192);
    for (const Case& c : cases) {
        const k::MipLevels<Backend> m = k::selectMipLevels<Backend>(slot, F(c.footprint2));
        for (int i = 0; i < 4; ++i) {
            // Every lane is checked, since the footprint is splatted and all four lanes must
            // agree.
            EXPECT_EQ(static_cast<int32_t>(m.level0.v[i]), c.level0) << "footprint² " << c.footprint2;
            EXPECT_EQ(static_cast<int32_t>(m.level1.v[i]), c.level1) << "footprint² " << c.footprint2;
            EXPECT_EQ(bitsOf(m.fraction[i]), bitsOf(c.fraction)) << "footprint² " << c.footprint2;
        }
    }
}

// The top level is the floor of log2 of the longer side: 8×2 and 2×8 give 3, 6×5 gives 2, and
// 2048×2048 gives 11.
TEST(MipLevelSelection, TopLevelFollowsTheLongerSide) {
    struct Case {
        int32_t w, h, top;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{8, 2, 3}, Case{2, 8, 3}, Case{6, 5, 2}, Case{2048, 2048, 11}}) {
        const TextureSlot slot = sizedSlot(c.w, c.h);
        for (float f2 : {0.0f, 1e30f, kInf, kNaN}) {
            const k::MipLevels<Backend> m = k::selectMipLevels<Backend>(slot, F(f2));
            // NaN compares false here, so a NaN footprint is expected at level 0 with the zero
            // footprint, not at the top.
            const bool beyond = f2 > 1e5f;
            EXPECT_EQ(static_cast<int32_t>(m.level0.v[0]), beyond ? c.top : 0) << c.w << "x" << c.h << " " << f2;
            // The second level is 1 unless the footprint is clamped at the top; a 1×1 texture has
            // top 0, so both levels are 0.
            EXPECT_EQ(static_cast<int32_t>(m.level1.v[0]), beyond || c.top == 0 ? c.top : 1) << c.w << "x" << c.h;
            EXPECT_EQ(m.fraction[0], 0.0f);
        }
    }
}

TEST(MipLevelSelection, FootprintIsMeasuredInLevelZeroTexels) {
    const TextureSlot slot = sizedSlot(8, 2);
    // The first derivative is scaled by the width and the second by the height: 0.5 × 8 = 4 and
    // 0.25 × 2 = 0.5 texels, so 4² + 0.5² = 16.25.
    const F f = k::footprintSquared<Backend>(slot, F(0.5f), F(0.25f));  // 4 and 0.5 texels
    EXPECT_EQ(f[0], 16.25f);
}

TEST(TexelFetch, OneTexelTexture) {
    const TextureChain one = makeTextureChain(1, 1, [](int, int, int) { return 0x80FF4020u; });
    const TextureChain zero = makeTextureChain(1, 1, [](int, int, int) { return 0u; });
    const Rgb expected{1.0f, 64.0f * k::kTexelChannelScale, 32.0f * k::kTexelChannelScale};
    for (bool fast : {true, false}) {
        expectSameBits(laneOf(fetchLevel(one.slot, fast, 0, 0.0f, 0.0f), 0), expected, "u = v = 0");
        expectSameBits(laneOf(fetchLevel(one.slot, fast, 0, 0.5f, 0.5f), 0), expected, "texel centre");
        // Away from the texel centre all four taps hit the same texel, but the weighted sum
        // rounds, so the result is only near the value.
        const Rgb elsewhere = laneOf(fetchLevel(one.slot, fast, 0, 0.3f, 0.85f), 0);
        EXPECT_NEAR(elsewhere.r, expected.r, 1.2e-7f);
        EXPECT_NEAR(elsewhere.g, expected.g, 3e-8f);
        EXPECT_NEAR(elsewhere.b, expected.b, 3e-8f);
        // Whatever the footprint, even infinite or NaN, a one-texel chain stays on level 0 with
        // fraction 0, and a zero texel gives exact zeros even at v = −12.5.
        for (float f2 : {0.0f, 3.0f, 1e9f, kInf, kNaN}) {
            const k::MipLevels<Backend> m = k::selectMipLevels<Backend>(one.slot, F(f2));
            EXPECT_EQ(m.level0.v[0], 0u);
            EXPECT_EQ(m.fraction[0], 0.0f);
            const V3 c = k::sampleTexture2D<Backend>(zero.slot, fast, F(0.37f), F(-12.5f), F(f2), F(0.0f), F(0.0f),
                                                     F(f2), Backend::allLanes());
            expectSameBits(laneOf(c, 0), Rgb{0.0f, 0.0f, 0.0f}, "zero texel");
        }
    }
}

TEST(TexelFetch, TexelCentresReadOneTexelInEveryLevel) {
    const TextureChain square = makeTextureChain(16, 16, hashedTexel);
    // Each level halves both sides, and a side stops at 1 once it gets there.
    const TextureChain wide = makeTextureChain(8, 2, hashedTexel);  // levels 8×2, 4×1, 2×1, 1×1
    for (int level = 0; level <= 4; ++level) {
        const float w = static_cast<float>(16 >> level);
        for (bool fast : {true, false})
            expectSameBits(laneOf(fetchLevel(square.slot, fast, level, 0.5f / w, 0.5f / w), 0),
                           texelColour(hashedTexel(level, 0, 0)), "square chain");
    }
    const int sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(wide.slot.levelWidth[level], sizes[level][0]);
        EXPECT_EQ(wide.slot.levelHeight[level], sizes[level][1]);
        const float u = 0.5f / static_cast<float>(sizes[level][0]), v = 0.5f / static_cast<float>(sizes[level][1]);
        // Only general addressing is used for this non-square chain.
        expectSameBits(laneOf(fetchLevel(wide.slot, false, level, u, v), 0), texelColour(hashedTexel(level, 0, 0)),
                       "8x2 chain");
    }
    EXPECT_EQ(k::topMipLevel(wide.slot), 3);
}

TEST(TexelFetch, OriginBlendsTheFourCorners) {
    const TextureChain chain = makeTextureChain(16, 16, hashedTexel);
    for (int level = 0; level <= 4; ++level) {
        const int w = 16 >> level;
        // At u = v = 0 the sample sits on the corner shared by the last and first rows and
        // columns, so wrap-around gives each of these four texels weight 0.25. The sum is built in
        // this order and compared bit for bit.
        const uint32_t taps[4] = {hashedTexel(level, w - 1, w - 1), hashedTexel(level, 0, w - 1),
                                  hashedTexel(level, 0, 0), hashedTexel(level, w - 1, 0)};
        auto sum = [&](int shift) {
            float s = channel(taps[0], shift) * 0.25f;
            for (int t = 1; t < 4; ++t) s = s + channel(taps[t], shift) * 0.25f;
            return s;
        };
        for (bool fast : {true, false})
            expectSameBits(laneOf(fetchLevel(chain.slot, fast, level, 0.0f, 0.0f), 0), Rgb{sum(16), sum(8), sum(0)},
                           "corners");
    }
}

TEST(TexelFetch, BilinearWeightsFollowTheTapTable) {
    // Four distinct texels; (u, v) chosen so that x = 0 + fx and y = 0 + fy exactly.
    const TextureChain chain = makeTextureChain(2, 2, hashedTexel);
    struct Case {
        float fx, fy;
    };
    for (const Case& c : {Case{0.25f, 0.75f}, Case{0.75f, 0.25f}, Case{0.5f, 0.125f}, Case{0.0f, 0.5f}}) {
        // With width 2, x = 2u − 0.5 = fx: for fx = 0.25, u = 0.375 and x = 0.25, so the taps are
        // texels 0 and 1 in each axis.
        const float u = (0.5f + c.fx) / 2.0f, v = (0.5f + c.fy) / 2.0f;
        const uint32_t t00 = hashedTexel(0, 0, 0), t10 = hashedTexel(0, 1, 0), t11 = hashedTexel(0, 1, 1),
                       t01 = hashedTexel(0, 0, 1);
        const float w00 = (1.0f - c.fx) * (1.0f - c.fy), w10 = c.fx * (1.0f - c.fy), w11 = c.fx * c.fy,
                    w01 = (1.0f - c.fx) * c.fy;
        // The weighted taps are added in the order 00, 10, 11, 01, and the result is compared bit
        // for bit.
        auto sum = [&](int shift) {
            return ((channel(t00, shift) * w00 + channel(t10, shift) * w10) + channel(t11, shift) * w11) +
                   channel(t01, shift) * w01;
        };
        for (bool fast : {true, false})
            expectSameBits(laneOf(fetchLevel(chain.slot, fast, 0, u, v), 0), Rgb{sum(16), sum(8), sum(0)}, "weights");
    }
}

TEST(TexelFetch, TwoLevelsBlendByTheFraction) {
    // Level 0 all one colour, level 1 another: the blend is c0 + (c1 − c0) × fraction.
    const TextureChain chain = makeTextureChain(8, 8, [](int level, int, int) {
        return level == 0 ? texelBgra(200, 100, 0) : texelBgra(100, 200, 50);
    });
    const float c0[3] = {200 * k::kTexelChannelScale, 100 * k::kTexelChannelScale, 0.0f};
    const float c1[3] = {100 * k::kTexelChannelScale, 200 * k::kTexelChannelScale, 50 * k::kTexelChannelScale};
    for (bool fast : {true, false}) {
        // A footprint of 2 texels² in level-0 units gives lod 0.5.
        const V3 c = k::sampleTexture2D<Backend>(chain.slot, fast, F(0.3f), F(0.7f), F(std::sqrt(2.0f) / 8.0f),
                                                 F(0.0f), F(0.0f), F(0.0f), Backend::allLanes());
        // The fraction is recomputed through the same selection path, so the expected blend uses
        // exactly the value the sampler uses rather than a literal 0.5.
        const k::MipLevels<Backend> m = k::selectMipLevels<Backend>(
            chain.slot, k::footprintSquared<Backend>(chain.slot, F(std::sqrt(2.0f) / 8.0f), F(0.0f)));
        const float t = m.fraction[0];
        EXPECT_NEAR(t, 0.5f, 1e-6f);
        expectSameBits(laneOf(c, 0), Rgb{c0[0] + (c1[0] - c0[0]) * t, c0[1] + (c1[1] - c0[1]) * t, c0[2] + (c1[2] - c0[2]) * t},
                       "blend");
    }
}

TEST(TexelFetch, FastAddressingOfAFullSizeChain) {
    // Column 3, row 2 of level 1 of a 2048-wide chain: 16,785,420 bytes after the start.
    const TextureChain chain = makeTextureChain(2048, 2048, [](int, int, int) { return 0u; });
    for (bool fast : {true, false}) {
        // Reads outside the chain's ranges are counted in outside, and lastIndices holds the texel
        // indices of the latest fetch.
        CheckedBackend::reset(readableRanges(chain));
        k::fetchBilinear<CheckedBackend>(chain.slot, fast, I(1u), F(3.5f / 1024.0f), F(2.5f / 1024.0f),
                                         Backend::allLanes());
        ASSERT_FALSE(CheckedBackend::lastIndices.empty());
        // Level 1 starts after 2048² = 4,194,304 texels. Row 2, column 3 of a 1024-wide level adds
        // 2051, and 4,196,355 texels × 4 bytes = 16,785,420.
        EXPECT_EQ(CheckedBackend::lastIndices.front() * 4, 16785420) << (fast ? "fast" : "general");
        EXPECT_EQ(CheckedBackend::outside, 0);
    }
    // Levels are packed one after another, so a level starts at the summed area of the levels
    // before it: S(2) = 2048² + 1024², and S(11) = 4 + 16 + … + 4^11 = (4^12 − 4) / 3.
    for (int level : {2, 11}) {  // level starts S(2) = 5,242,880 and S(11) = 5,592,404 texels
        CheckedBackend::reset(readableRanges(chain));
        const float w = static_cast<float>(2048 >> level);
        k::fetchBilinear<CheckedBackend>(chain.slot, true, I(static_cast<uint32_t>(level)), F(0.5f / w), F(0.5f / w),
                                         Backend::allLanes());
        EXPECT_EQ(CheckedBackend::lastIndices.front(), level == 2 ? 5242880 : 5592404);
    }
}

TEST(TexelFetch, WidthThatIsNotAPowerOfTwoStaysInsideTheLevel) {
    const TextureChain chain = makeTextureChain(6, 4, hashedTexel);
    auto columnsRead = [&](float u) {
        CheckedBackend::reset(readableRanges(chain));
        // Only lane 0 is active, so only its indices are collected. Because level 0 starts at
        // index 0 and rows are 6 texels long, index % 6 gives the column.
        k::fetchBilinear<CheckedBackend>(chain.slot, false, I(0u), F(u), F(0.375f), maskOf(true, false, false, false));
        std::set<int> columns;
        for (int64_t index : CheckedBackend::lastIndices) columns.insert(static_cast<int>(index % 6));
        EXPECT_EQ(CheckedBackend::outside, 0);
        return columns;
    };
    // u = 1.1 puts the taps at x = 6.1, on columns 6 and 7; these are expected to read as columns
    // 4 and 5.
    EXPECT_EQ(columnsRead(1.1f), (std::set<int>{4, 5}));    // columns 6 and 7
    EXPECT_EQ(columnsRead(-0.05f), (std::set<int>{5, 0}));  // columns −1 and 0
    std::set<int> all;
    for (float u = -3.0f; u < 3.0f; u += 0.01f)
        for (int c : columnsRead(u)) all.insert(c);
    // Over the whole sweep only columns 0, 1, 4 and 5 are read, and no read leaves the level.
    EXPECT_EQ(all, (std::set<int>{0, 1, 4, 5}));
}

TEST(TexelFetch, FastAndGeneralAddressingAgreeOnAPackedSquareChain) {
    for (int size : {1, 2, 64}) {
        const TextureChain chain = makeTextureChain(size, size, hashedTexel);
        ASSERT_TRUE(k::isPackedPowerOfTwoChain(chain.slot));
        std::mt19937 rng(size);
        std::uniform_real_distribution<float> coord(-3.0f, 3.0f), scale(-8.0f, 2.0f);
        for (int n = 0; n < 2000; ++n) {
            F u, v, au, av, bu, bv;
            for (int i = 0; i < 4; ++i) {
                u[i] = coord(rng), v[i] = coord(rng);
                // The derivatives are coordinates scaled by 2^−8 to 2^2, so across the samples the
                // footprints reach many levels of the chain.
                au[i] = std::exp2(scale(rng)) * coord(rng), av[i] = std::exp2(scale(rng)) * coord(rng);
                bu[i] = std::exp2(scale(rng)) * coord(rng), bv[i] = std::exp2(scale(rng)) * coord(rng);
            }
            const M all = Backend::allLanes();
            const V3 fast = k::sampleTexture2D<Backend>(chain.slot, true, u, v, au, av, bu, bv, all);
            const V3 general = k::sampleTexture2D<Backend>(chain.slot, false, u, v, au, av, bu, bv, all);
            for (int i = 0; i < 4; ++i) expectSameBits(laneOf(fast, i), laneOf(general, i), "fast against general");
        }
    }
}

TEST(TexelFetch, SecondLevelIsReadOnlyWhereTheFractionIsPositive) {
    const TextureChain chain = makeTextureChain(16, 16, hashedTexel);
    CheckedBackend::reset(readableRanges(chain));
    // Lanes 0 and 2 at a whole level, lanes 1 and 3 between two levels.
    k::sampleTexture2D<CheckedBackend>(chain.slot, true, F(0.3f), F(0.6f), lanes(0.0f, 0.09f, 0.125f, 0.2f),
                                       F(0.0f), F(0.0f), F(0.0f), Backend::allLanes());
    EXPECT_EQ(CheckedBackend::laneReads[0], 4);
    EXPECT_EQ(CheckedBackend::laneReads[1], 8);
    EXPECT_EQ(CheckedBackend::laneReads[2], 4);
    EXPECT_EQ(CheckedBackend::laneReads[3], 8);
}

TEST(TexelFetch, ExtremeCoordinatesAndFootprintsStayInsideTheChain) {
    const TextureChain square = makeTextureChain(64, 64, hashedTexel);
    const TextureChain odd = makeTextureChain(6, 5, hashedTexel);
    const float values[] = {0.0f, -0.0f, 1e8f, -1e8f, 3e9f, -3e9f, 1e38f, -1e38f, kInf, -kInf, kNaN, 0.49f, -7.3f};
    for (const TextureChain* chain : {&square, &odd}) {
        // The counters are reset once per chain, so the outside count covers both addressing forms
        // together.
        CheckedBackend::reset(readableRanges(*chain));
        for (bool fast : {true, false}) {
            // Fast addressing is skipped on the 6×5 chain; only the packed square chain is read
            // both ways.
            if (fast && chain == &odd) continue;
            for (float u : values)
                for (float v : values)
                    for (float f : {0.0f, 1e3f, kInf, kNaN})
                        k::sampleTexture2D<CheckedBackend>(chain->slot, fast, F(u), F(v), F(f), F(f), F(0.0f), F(kNaN),
                                                           Backend::allLanes());
        }
        EXPECT_EQ(CheckedBackend::outside, 0);
        // This check shows the extreme inputs still issued reads, so the zero outside count means
        // something.
        EXPECT_GT(CheckedBackend::totalReads(), 0);
    }
}

TEST(TexelFetch, CoordinatesBeyondTheIntegerRange) {
    const TextureChain chain = makeTextureChain(64, 64, hashedTexel);
    for (bool fast : {true, false}) {
        // x ≥ 2^31 reads column 0 with weight 1; row 0 is hit at its centre.
        expectSameBits(laneOf(fetchLevel(chain.slot, fast, 0, 1e8f, 0.5f / 64.0f), 0), texelColour(hashedTexel(0, 0, 0)),
                       "beyond 2^31");
        for (float bad : {kNaN, kInf, -kInf}) {
            const Rgb c = laneOf(fetchLevel(chain.slot, fast, 0, bad, 0.25f), 0);
            // Non-finite coordinates give NaN in every channel.
            EXPECT_TRUE(std::isnan(c.r) && std::isnan(c.g) && std::isnan(c.b)) << bad;
        }
    }
}

TEST(TexelFetch, InactiveLanesReadNothingAndChangeNothing) {
    const TextureChain chain = makeTextureChain(32, 32, hashedTexel);
    // The inactive lanes 1 and 3 carry NaN, infinite and huge inputs.
    const F u = lanes(0.3f, kNaN, -1.7f, 1e30f), v = lanes(0.9f, kInf, 0.2f, -kInf);
    const F au = lanes(0.01f, kNaN, 0.2f, kInf), bv = lanes(0.02f, 1e30f, 0.001f, kNaN);
    for (bool fast : {true, false}) {
        CheckedBackend::reset(readableRanges(chain));
        const auto c3 = k::sampleTexture2D<CheckedBackend>(chain.slot, fast, u, v, au, F(0.0f), F(0.0f), bv,
                                                        maskOf(true, false, true, false));
        // The checked result's components are copied into a V3 so that laneOf can read them.
        const V3 c{c3.x, c3.y, c3.z};
        EXPECT_EQ(CheckedBackend::laneReads[1], 0);
        EXPECT_EQ(CheckedBackend::laneReads[3], 0);
        EXPECT_GT(CheckedBackend::laneReads[0], 0);
        for (int i : {0, 2}) {
            const V3 alone = k::sampleTexture2D<Backend>(chain.slot, fast, F(u[i]), F(v[i]), F(au[i]), F(0.0f),
                                                         F(0.0f), F(bv[i]), Backend::allLanes());
            // An active lane must equal, bit for bit, every lane of a sample taken with that
            // lane's inputs splatted, so the other lanes' inputs have no effect on it.
            for (int j = 0; j < 4; ++j) expectSameBits(laneOf(c, i), laneOf(alone, j), "lane against copies");
        }
    }
}

}  // namespace
