// The material colour: reference values through a sampler stub, the sand mask and the depth
// factor, the single sand sample, and masked lanes with the real sampler.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/terrain/material_albedo.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/texture_test_support.h"

namespace {

using namespace zp_kernel_test;
namespace k = zp_kernel_scalar;
using M = Backend::M;

// Stands in for the triplanar sampler: one fixed colour per texture, every call recorded.
struct SamplerStub {
    float rock[3] = {0.5f, 0.5f, 0.5f};
    float sand[3] = {0.8f, 0.7f, 0.5f};
    // Each call records slot, scale and mask, so tests can check which texture was read, at what
    // scale and for which lanes.
    struct Call {
        int slot;
        float scale;
        M mask;
    };
    std::vector<Call> calls;

    // Slot 0 returns the rock colour and any other slot returns the sand colour, with zero in the
    // masked-off lanes.
    V3 operator()(int slot, float scale, M mask) {
        calls.push_back({slot, scale, mask});
        const float* c = slot == 0 ? rock : sand;
        return {Backend::select(mask, F(c[0]), F(0.0f)), Backend::select(mask, F(c[1]), F(0.0f)),
                Backend::select(mask, F(c[2]), F(0.0f))};
    }
};

struct Point {
    float x, y, z;
};

// The four points are transposed so that lane i holds point i, and the stub stands in for the
// sampler.
V3 albedo(SamplerStub& stub, const Point (&p)[4], const V3& n, M mask) {
    const V3 pv{lanes(p[0].x, p[1].x, p[2].x, p[3].x), lanes(p[0].y, p[1].y, p[2].y, p[3].y),
                lanes(p[0].z, p[1].z, p[2].z, p[3].z)};
    return k::materialAlbedoFromSamples<Backend>(stub, pv, n, mask);
}

TEST(MaterialAlbedo, ReferenceValuesUnderEveryMask) {
    const Point points[4] = {{0.0f, 0.0f, 0.0f}, {12.0f, 0.0f, 100.0f}, {30.0f, -3.0f, 450.0f}, {10.0f, -2.5f, 0.0f}};
    const float expected[4][3] = {{0.3299f, 0.3299f, 0.3299f},  // no cover, no sand
                                  {0.1649f, 0.2507f, 0.0990f},  // full cover
                                  {0.4298f, 0.3496f, 0.2078f},  // sand weight 0.9670
                                  {0.5561f, 0.6607f, 0.3480f}}; // below the waterline: factor 2
    const V3 up = splat(0.0f, 1.0f, 0.0f);

    SamplerStub full;
    const V3 all = albedo(full, points, up, Backend::allLanes());
    // Rock is sampled first at scale 8 from slot 0 and sand second at scale 3 from slot 1, and
    // only lane 2's sand weight enables the sand call.
    ASSERT_EQ(full.calls.size(), 2u);
    EXPECT_EQ(full.calls[0].slot, 0);
    EXPECT_EQ(full.calls[0].scale, 8.0f);
    EXPECT_EQ(full.calls[1].slot, 1);
    EXPECT_EQ(full.calls[1].scale, 3.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(full.calls[1].mask.v[i], i == 2) << "only the third point shows sand";
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(all.x[i], expected[i][0], 6e-5f) << "point " << i;
        EXPECT_NEAR(all.y[i], expected[i][1], 6e-5f) << "point " << i;
        EXPECT_NEAR(all.z[i], expected[i][2], 6e-5f) << "point " << i;
    }

    // Bits 1 to 14 cover every mask except none and all lanes, with bit i enabling lane i.
    for (int bits = 1; bits < 15; ++bits) {
        const M mask = maskOf(bits & 1, bits & 2, bits & 4, bits & 8);
        SamplerStub partial;
        const V3 some = albedo(partial, points, up, mask);
        // Bit 4 is lane 2, the only sand point, so the sand is sampled only when that lane is
        // active.
        EXPECT_EQ(partial.calls.size(), (bits & 4) ? 2u : 1u) << "the sand is sampled only for a sand lane";
        for (int i = 0; i < 4; ++i) {
            if (!mask.v[i]) continue;
            // Active lanes must match the full-mask result bit for bit, so masking other lanes
            // must never change a lane's value.
            EXPECT_EQ(bitsOf(some.x[i]), bitsOf(all.x[i])) << "mask " << bits << " lane " << i;
            EXPECT_EQ(bitsOf(some.y[i]), bitsOf(all.y[i]));
            EXPECT_EQ(bitsOf(some.z[i]), bitsOf(all.z[i]));
        }
    }

    // A sand lane among copies of itself gets the same bits as among other lanes.
    const Point sandy[4] = {points[2], points[2], points[2], points[2]};
    SamplerStub copies;
    const V3 same = albedo(copies, sandy, up, Backend::allLanes());
    // Four copies of the sand point must each give lane 2's bits, so the sand result must not
    // depend on its neighbours.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(same.y[i]), bitsOf(all.y[2]));
}

TEST(MaterialAlbedo, DepthFactorOfSandFreeGround) {
    // A steep normal: neither tint nor sand, so the colour is rock^1.6 times the factor alone.
    struct Case {
        float y, factor;
    };
    // This is the stub's rock grey of 0.5 raised to 1.6, which is the expected linear rock colour.
    const float rockLin = ::powf(0.5f, 1.6f);
    const V3 steep = splat(0.8f, 0.6f, 0.0f);
    // Depths of −2 and −9 give factor 2, while −1.05 and 4 give factor 1.
    for (const Case& c : {Case{-2.0f, 2.0f}, Case{-9.0f, 2.0f}, Case{-1.05f, 1.0f}, Case{4.0f, 1.0f}}) {
        const Point p[4] = {{0.0f, c.y, 0.0f}, {31.0f, c.y, 77.0f}, {-40.0f, c.y, -5.0f}, {14.0f, c.y, 450.0f}};
        SamplerStub stub;
        const V3 got = albedo(stub, p, steep, Backend::allLanes());
        // A single call means only rock was sampled, so these points carry no sand.
        EXPECT_EQ(stub.calls.size(), 1u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got.x[i], rockLin * c.factor) << "y " << c.y;
            EXPECT_EQ(got.z[i], rockLin * c.factor) << "y " << c.y;
        }
    }
    // Halfway down the ramp the factor lies strictly between.
    const Point mid[4] = {{0.0f, -1.5f, 0.0f}, {0.0f, -1.5f, 0.0f}, {0.0f, -1.5f, 0.0f}, {0.0f, -1.5f, 0.0f}};
    SamplerStub stub;
    // Dividing by rockLin isolates the depth factor at y = −1.5.
    const float f = albedo(stub, mid, steep, Backend::allLanes()).x[0] / rockLin;
    EXPECT_GT(f, 1.0f);
    EXPECT_LT(f, 2.0f);
}

TEST(MaterialAlbedo, BlackRockStaysBlackWhereThereIsNoSand) {
    const Point points[4] = {{0.0f, 0.0f, 0.0f}, {12.0f, 0.0f, 100.0f}, {10.0f, -2.5f, 0.0f}, {-30.0f, 5.0f, 60.0f}};
    SamplerStub stub;
    stub.rock[0] = stub.rock[1] = stub.rock[2] = 0.0f;
    const V3 got = albedo(stub, points, splat(0.0f, 1.0f, 0.0f), Backend::allLanes());
    // OR-ing the bits requires +0.0 in each channel, so a −0.0 would also fail.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(got.x[i]) | bitsOf(got.y[i]) | bitsOf(got.z[i]), 0u) << i;
}

TEST(MaterialAlbedo, SandWeightVanishesOffTheBeach) {
    // Beside the beach point: too steep, the valley floor (dx ≤ 7), too deep, too high.
    const Point points[4] = {{30.0f, -3.0f, 450.0f}, {-12.0f + 8.0f * std::sin(0.075f * 450.0f), -3.0f, 450.0f},
                             {30.0f, -4.5f, 450.0f}, {30.0f, -0.95f, 450.0f}};
    // Lane 0 gets the steep normal (0.85, 0.52), and the other lanes face straight up.
    const V3 n{lanes(0.85f, 0.0f, 0.0f, 0.0f), lanes(0.52f, 1.0f, 1.0f, 1.0f), F(0.0f)};
    SamplerStub stub;
    albedo(stub, points, n, Backend::allLanes());
    // Only the rock call is made, so every lane's sand weight was zero.
    EXPECT_EQ(stub.calls.size(), 1u);
}

TEST(MaterialAlbedo, TexturesThroughTheSampler) {
    const TextureChain rock = makeTextureChain(64, 64, hashedTexel);
    // The sand texture hashes with the level shifted by 5, so its texels differ from the rock's.
    const TextureChain sand = makeTextureChain(32, 32, [](int l, int c, int r) { return hashedTexel(l + 5, c, r); });
    const TextureChain zero = makeTextureChain(1, 1, [](int, int, int) { return 0u; });
    FrameConstants fc{};
    fc.texturesPow2 = 1;
    // Lane 3 sits at x = 1e30 to test sampling at an extreme coordinate.
    const V3 p{lanes(30.0f, 0.0f, 12.0f, 1e30f), lanes(-3.0f, 0.0f, 0.0f, 0.0f), lanes(450.0f, 0.0f, 100.0f, 0.0f)};
    const V3 n = splat(0.0f, 1.0f, 0.0f);
    const V3 fa = splat(0.01f, 0.0f, 0.0f), fb = splat(0.0f, 0.0f, 0.02f);

    // Black textures give black ground and black sand.
    const TextureSlot blackSlots[2] = {zero.slot, zero.slot};
    const V3 black = k::materialAlbedo<Backend>(blackSlots, fc, p, n, fa, fb, Backend::allLanes());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(black.x[i]) | bitsOf(black.y[i]) | bitsOf(black.z[i]), 0u) << i;

    // Only active lanes read, each from its own texture, and every read stays inside the chains.
    const TextureSlot slots[2] = {rock.slot, sand.slot};
    // The slot table is also registered as readable memory, so reading the slot descriptors is not
    // counted as a read outside the chains.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(slots);
    CheckedBackend::reset({{rock.begin(), rock.end()}, {sand.begin(), sand.end()}, {table, table + sizeof(slots)}});
    const M mask = maskOf(true, false, true, false);
    const auto got = k::materialAlbedo<CheckedBackend>(slots, fc, checked(p), checked(n), checked(fa), checked(fb), mask);
    EXPECT_EQ(CheckedBackend::outside, 0);
    // Masked-off lanes 1 and 3 must make no texture reads at all.
    EXPECT_EQ(CheckedBackend::laneReads[1] + CheckedBackend::laneReads[3], 0);
    EXPECT_GT(CheckedBackend::laneReads[0], CheckedBackend::laneReads[2]) << "the sand lane reads the sand as well";
    const V3 full = k::materialAlbedo<Backend>(slots, fc, p, n, fa, fb, Backend::allLanes());
    for (int i : {0, 2}) {
        // Lanes 0 and 2 must give the same bits as the unmasked run that used the plain backend.
        EXPECT_EQ(bitsOf(got.x[i]), bitsOf(full.x[i]));
        EXPECT_EQ(bitsOf(got.z[i]), bitsOf(full.z[i]));
        EXPECT_GT(full.y[i], 0.0f);
    }
}

}  // namespace
