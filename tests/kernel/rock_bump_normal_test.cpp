// The rock bump normal: the zero texel, single-axis normals, unit length, the shared level
// selection, and masked lanes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "kernel/terrain/rock_bump_normal.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/texture_test_support.h"

namespace {

using namespace zp_kernel_test;
namespace k = zp_kernel_scalar;
using M = Backend::M;

// NaN and infinity feed the footprints and the positions of masked lanes below.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// n × (1 / √(n·n)), the sum taken x, y, z.
V3 normalised(const V3& n) {
    // The reference that results are matched against bit for bit, so the order of the additions
    // and the single reciprocal multiply must stay as they are.
    const F inv = F(1.0f) / Backend::sqrt((n.x * n.x + n.y * n.y) + n.z * n.z);
    return {n.x * inv, n.y * inv, n.z * inv};
}

void expectSameBits(const V3& a, const V3& b, int lane, const char* what) {
    // Bit patterns, not values, are compared, so +0 against −0 fails and a NaN matches only the
    // same NaN bits.
    EXPECT_EQ(bitsOf(a.x[lane]), bitsOf(b.x[lane])) << what << " lane " << lane;
    EXPECT_EQ(bitsOf(a.y[lane]), bitsOf(b.y[lane])) << what << " lane " << lane;
    EXPECT_EQ(bitsOf(a.z[lane]), bitsOf(b.z[lane])) << what << " lane " << lane;
}

class RockBump : public ::testing::Test {
protected:
    // A 64×64 chain of hashed texels stands for the rock; the second chain has one texel, zero.
    TextureChain rock = makeTextureChain(64, 64, hashedTexel);
    TextureChain zero = makeTextureChain(1, 1, [](int, int, int) { return 0u; });
    FrameConstants fc = [] {
        FrameConstants c{};
        // texturesPow2 starts on; the tests that cover both addressing paths toggle it.
        c.texturesPow2 = 1;
        return c;
    }();

    V3 bump(const TextureChain& chain, const V3& p, const V3& n, F f, M mask) const {
        // Calls the kernel with the plain backend; tests that count reads call it with
        // CheckedBackend instead.
        return k::rockBumpNormal<Backend>(&chain.slot, fc, p, n, f, mask);
    }
};

TEST_F(RockBump, ZeroTexelLeavesTheNormalAsItIs) {
    // Lane 2 is (0, 2, 0) and lane 1 is not unit either, so an unchanged result still has to be
    // normalised.
    const V3 n{lanes(0.0f, 0.3f, 0.0f, 1.0f), lanes(1.0f, -0.5f, 2.0f, 0.0f), lanes(0.0f, 0.81f, 0.0f, 0.0f)};
    const V3 p{lanes(1.5f, -20.0f, 300.0f, 0.0f), lanes(0.0f, 3.0f, -1.9f, 7.0f), lanes(4.0f, 0.2f, 12.0f, -8.0f)};
    const V3 expected = normalised(n);
    // From zero to far past the top level, and NaN, the zero texel tilts nothing.
    for (float f : {0.0f, 0.003f, 0.05f, 100.0f, kNaN}) {
        const V3 got = bump(zero, p, n, F(f), Backend::allLanes());
        for (int i = 0; i < 4; ++i) expectSameBits(got, expected, i, "zero texel");
    }
}

TEST_F(RockBump, MaskedLanesReadNothingAndReturnTheNormalAtUnitLength) {
    const V3 n{lanes(0.36f, 0.0f, 0.6f, 0.0f), lanes(0.48f, 3.0f, 0.8f, 0.6f), lanes(0.8f, 0.0f, 0.0f, -0.8f)};
    // The masked lanes 1 and 3 hold NaN and infinite positions and footprints, none of which may
    // reach a texture address.
    const V3 p{lanes(1.0f, kNaN, -5.0f, 1e30f), lanes(2.0f, kInf, 0.5f, 0.0f), lanes(3.0f, 0.0f, 9.0f, -kInf)};
    const F f = lanes(0.02f, kNaN, 0.3f, kInf);
    for (bool fast : {true, false}) {
        fc.texturesPow2 = fast;
        CheckedBackend::reset(readableRanges(rock));
        const auto got = k::rockBumpNormal<CheckedBackend>(&rock.slot, fc, checked(p), checked(n), f,
                                                           maskOf(true, false, true, false));
        const V3 g{got.x, got.y, got.z};
        // Lanes 1 and 3 make no reads, and no read by any lane falls outside the chain's readable
        // ranges.
        EXPECT_EQ(CheckedBackend::laneReads[1] + CheckedBackend::laneReads[3], 0);
        EXPECT_EQ(CheckedBackend::outside, 0);
        const V3 unit = normalised(n);
        for (int i : {1, 3}) expectSameBits(g, unit, i, "masked lane");
        // Each active lane equals the same input given in all four lanes, so masking does not
        // disturb the active lanes.
        for (int i : {0, 2}) {
            const V3 copies = bump(rock, splat(p.x[i], p.y[i], p.z[i]), splat(n.x[i], n.y[i], n.z[i]), F(f[i]),
                                   Backend::allLanes());
            expectSameBits(g, copies, i, "lane against copies");
        }
        CheckedBackend::reset(readableRanges(rock));
        const auto none = k::rockBumpNormal<CheckedBackend>(&rock.slot, fc, checked(p), checked(n), f,
                                                            maskOf(false, false, false, false));
        // An empty mask reads nothing at all and returns every lane normalised.
        EXPECT_EQ(CheckedBackend::totalReads(), 0);
        for (int i = 0; i < 4; ++i) expectSameBits(V3{none.x, none.y, none.z}, unit, i, "empty mask");
    }
}

TEST_F(RockBump, SingleAxisNormalsUseOnePlaneWithThreeLookups) {
    struct Case {
        float x, y, z;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}}) {
        const V3 n = splat(c.x, c.y, c.z), minus = splat(-c.x, -c.y, -c.z);
        const V3 p{lanes(0.3f, 5.1f, -7.25f, 40.0f), lanes(1.2f, -2.2f, 0.7f, 3.0f), lanes(9.0f, 0.05f, 13.3f, -1.0f)};
        CheckedBackend::reset(readableRanges(rock));
        const auto got = k::rockBumpNormal<CheckedBackend>(&rock.slot, fc, checked(p), checked(n), F(0.001f),
                                                           Backend::allLanes());
        // A footprint below one texel reads level 0 alone: four taps per lookup.
        for (long reads : CheckedBackend::laneReads) EXPECT_EQ(reads, 3 * 4);
        // The step along the plane's own axis changes nothing, so the normal leans only within
        // the plane, and −n mirrors the result in that axis alone.
        const V3 back = bump(rock, p, minus, F(0.001f), Backend::allLanes());
        for (int i = 0; i < 4; ++i) {
            const float along[3] = {got.x[i], got.y[i], got.z[i]};
            const float mirrored[3] = {back.x[i], back.y[i], back.z[i]};
            const float axis[3] = {c.x, c.y, c.z};
            for (int a = 0; a < 3; ++a) {
                // The axis component flips sign with n, and the two components within the plane
                // are unchanged to the bit.
                if (axis[a] != 0.0f)
                    EXPECT_EQ(bitsOf(mirrored[a]), bitsOf(-along[a]));
                else
                    EXPECT_EQ(bitsOf(mirrored[a]), bitsOf(along[a]));
            }
            EXPECT_LT(std::fabs(along[0] * c.x + along[1] * c.y + along[2] * c.z), 1.0f) << "the texture tilts it";
        }
    }
    CheckedBackend::reset(readableRanges(rock));
    // 1/√3 on each axis: a diagonal normal uses all three planes with three lookups each, giving
    // 9·4 = 36 reads per lane.
    const float third = 0.57735026f;
    k::rockBumpNormal<CheckedBackend>(&rock.slot, fc, checked(splat(1.0f, 2.0f, 3.0f)),
                                      checked(splat(third, third, third)), F(0.001f), Backend::allLanes());
    for (long reads : CheckedBackend::laneReads) EXPECT_EQ(reads, 9 * 4);
}

TEST_F(RockBump, ResultIsAUnitNormalNearTheGeometricOne) {
    // Fixed seeds make the random cases the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f), dir(-1.0f, 1.0f), footprint(0.0f, 0.2f);
    for (bool fast : {true, false}) {
        fc.texturesPow2 = fast;
        for (int t = 0; t < 500; ++t) {
            V3 p, n;
            F f;
            for (int i = 0; i < 4; ++i) {
                p.x[i] = coord(rng), p.y[i] = coord(rng), p.z[i] = coord(rng), f[i] = footprint(rng);
                float x = dir(rng), y = dir(rng), z = dir(rng);
                // Adding 1e-3 keeps a near-zero vector from dividing by zero and leaves n slightly
                // short of unit length, which the bump must correct.
                const float len = std::sqrt(x * x + y * y + z * z) + 1e-3f;
                n.x[i] = x / len, n.y[i] = y / len, n.z[i] = z / len;
            }
            const V3 out = bump(rock, p, n, f, Backend::allLanes());
            for (int i = 0; i < 4; ++i) {
                const float len = std::sqrt(out.x[i] * out.x[i] + out.y[i] * out.y[i] + out.z[i] * out.z[i]);
                EXPECT_NEAR(len, 1.0f, 1e-6f);
                // A positive dot product keeps the bumped normal on the same side as the geometric
                // one.
                EXPECT_GT(out.x[i] * n.x[i] + out.y[i] * n.y[i] + out.z[i] * n.z[i], 0.0f);
            }
        }
    }
}

TEST_F(RockBump, FootprintChoosesTheLevelAndTheStep) {
    const V3 p{lanes(0.3f, 5.1f, -7.25f, 40.0f), lanes(1.2f, -2.2f, 0.7f, 3.0f), lanes(9.0f, 0.05f, 13.3f, -1.0f)};
    const V3 n = normalised(splat(0.3f, 0.9f, -0.2f));
    // A NaN footprint behaves as 0.
    const V3 nanF = bump(rock, p, n, F(kNaN), Backend::allLanes());
    const V3 zeroF = bump(rock, p, n, F(0.0f), Backend::allLanes());
    for (int i = 0; i < 4; ++i) expectSameBits(nanF, zeroF, i, "NaN footprint");
    // At and beyond the top level every lookup reads the one texel: the normal barely moves.
    const V3 far = bump(rock, p, n, F(100.0f), Backend::allLanes());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(far.x[i], n.x[i], 1e-5f);
        EXPECT_NEAR(far.y[i], n.y[i], 1e-5f);
        EXPECT_NEAR(far.z[i], n.z[i], 1e-5f);
    }
}

TEST_F(RockBump, FastAndGeneralAddressingAgree) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f), footprint(0.0f, 0.5f);
    for (int t = 0; t < 300; ++t) {
        V3 p, n;
        F f;
        for (int i = 0; i < 4; ++i) {
            p.x[i] = coord(rng), p.y[i] = coord(rng), p.z[i] = coord(rng), f[i] = footprint(rng);
            // n.x steps through −0.3, −0.1, 0.1 and 0.3 across the lanes, normalised before each
            // call.
            n.x[i] = 0.2f * i - 0.3f, n.y[i] = 0.8f, n.z[i] = 0.4f;
        }
        fc.texturesPow2 = 1;
        const V3 fast = bump(rock, p, normalised(n), f, Backend::allLanes());
        fc.texturesPow2 = 0;
        const V3 general = bump(rock, p, normalised(n), f, Backend::allLanes());
        // Over footprints up to 0.5, both addressing paths must give the same bits on this
        // power-of-two chain.
        for (int i = 0; i < 4; ++i) expectSameBits(fast, general, i, "fast against general");
    }
}

}  // namespace
