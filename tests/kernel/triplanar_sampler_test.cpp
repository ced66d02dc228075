// The triplanar sampler: plane weights and their threshold, the projections, and masked lanes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernel/texture/triplanar_sampler.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/kernel/texture_test_support.h"

namespace {

using namespace zp_kernel_test;
namespace k = zp_kernel_scalar;
using M = Backend::M;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// texturesPow2 chooses the sampler's fast addressing path. The tests run both values.
FrameConstants constantsWithFastAddressing(bool fast) {
    FrameConstants fc{};
    fc.texturesPow2 = fast ? 1 : 0;
    return fc;
}

class TriplanarSampler : public ::testing::Test {
protected:
    // Hashed texels differ at every level, column and row, so a wrong address or level shows up as
    // a wrong colour.
    TextureChain chain = makeTextureChain(64, 64, hashedTexel);
    const V3 p = splat(3.7f, -1.25f, 11.5f);
    const V3 dA = splat(0.02f, 0.0f, -0.01f);
    const V3 dB = splat(0.0f, 0.03f, 0.015f);
    static constexpr float kScale = 8.0f;

    // One plane's sample as the sampler projects it.
    V3 planeSample(int plane, bool fast) const {
        // The checks are bitwise, so the projection is repeated here step by step: p and both
        // difference vectors are multiplied by 1/8, and nothing is divided.
        const F s(1.0f / kScale);
        const V3 q{p.x * s, p.y * s, p.z * s}, a{dA.x * s, dA.y * s, dA.z * s}, b{dB.x * s, dB.y * s, dB.z * s};
        const M all = Backend::allLanes();
        // Plane 0 projects onto (z, −y), plane 1 onto (x, z) and plane 2 onto (x, −y), with dA and
        // dB projected the same way.
        if (plane == 0) return k::sampleTexture2D<Backend>(chain.slot, fast, q.z, -q.y, a.z, -a.y, b.z, -b.y, all);
        if (plane == 1) return k::sampleTexture2D<Backend>(chain.slot, fast, q.x, q.z, a.x, a.z, b.x, b.z, all);
        return k::sampleTexture2D<Backend>(chain.slot, fast, q.x, -q.y, a.x, -a.y, b.x, -b.y, all);
    }
};

TEST_F(TriplanarSampler, PlaneWeightThresholds) {
    struct Case {
        float nx, ny, nz;
        bool x, y, z;  // planes expected to be sampled
    };
    // The case weights agree with squared components over their sum, with a plane skipped at a
    // weight of 0.01 or less. For (1, 10, 0), x gets 1/101 ≈ 0.0099 and is skipped; for (1, 9.9,
    // 0) it gets 1/99.01 ≈ 0.0101 and is sampled. Zero, NaN and 1e30 normals sample no plane, and
    // the expected result stays 0.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, false, true, false},         {0.0f, -2.0f, 0.0f, false, true, false},
        {1.0f, 1.0f, 1.0f, true, true, true},           {0.0999982f, 0.99496955f, 0.0f, false, true, false},
        {0.1f, 0.99496955f, 0.0f, true, true, false},   {1.0f, 10.0f, 0.0f, false, true, false},
        {1.0f, 9.9f, 0.0f, true, true, false},          {0.0f, 0.0f, 0.0f, false, false, false},
        {kNaN, 0.0f, 1.0f, false, false, false},        {1e30f, 1e30f, 0.0f, false, false, false},
        {-0.3f, 0.2f, -0.93f, true, true, true},        {0.05f, 0.0f, -1.0f, false, false, true},
    };
    for (bool fast : {true, false}) {
        const FrameConstants fc = constantsWithFastAddressing(fast);
        for (const Case& c : cases) {
            const V3 n = splat(c.nx, c.ny, c.nz);
            const V3 w = k::triplanarWeights<Backend>(n);
            const bool used[3] = {c.x, c.y, c.z};
            const F weights[3] = {w.x, w.y, w.z};
            float expected[3] = {0.0f, 0.0f, 0.0f};
            for (int plane = 0; plane < 3; ++plane) {
                if (!used[plane]) continue;
                const V3 s = planeSample(plane, fast);
                // The expected value starts from 0 and adds weight × sample for planes X, Y, Z in
                // that order. A bitwise match needs the sampler to accumulate the same way.
                expected[0] = expected[0] + weights[plane][0] * s.x[0];
                expected[1] = expected[1] + weights[plane][0] * s.y[0];
                expected[2] = expected[2] + weights[plane][0] * s.z[0];
            }
            const V3 got = k::sampleTriplanar<Backend>(chain.slot, fc, p, n, kScale, dA, dB, Backend::allLanes());
            // Every input is a splat, so all four lanes must equal the lane-0 expectation.
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(bitsOf(got.x[i]), bitsOf(expected[0])) << c.nx << " " << c.ny << " " << c.nz;
                EXPECT_EQ(bitsOf(got.y[i]), bitsOf(expected[1])) << c.nx << " " << c.ny << " " << c.nz;
                EXPECT_EQ(bitsOf(got.z[i]), bitsOf(expected[2])) << c.nx << " " << c.ny << " " << c.nz;
            }
        }
    }
}

TEST_F(TriplanarSampler, WeightsAtTheThreshold) {
    // A weight of exactly 0.01 still leaves plane X unsampled (see the 0.0999982 case above). At
    // nx = 0.1 the weight 0.010000357 is just over and brings it in.
    EXPECT_EQ(k::triplanarWeights<Backend>(splat(0.0999982f, 0.99496955f, 0.0f)).x[0], 0.01f);
    EXPECT_EQ(k::triplanarWeights<Backend>(splat(0.0999982f, 0.99496955f, 0.0f)).y[0], 0.99000007f);
    EXPECT_EQ(k::triplanarWeights<Backend>(splat(0.1f, 0.99496955f, 0.0f)).x[0], 0.010000357f);
    const V3 third = k::triplanarWeights<Backend>(splat(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(third.x[0], 1.0f / 3.0f);
    EXPECT_EQ(third.y[0], 1.0f / 3.0f);
    EXPECT_EQ(third.z[0], 1.0f / 3.0f);
}

// The sign of the normal does not matter. Plane Y alone with weight 1, added to 0, reproduces its
// sample exactly.
TEST_F(TriplanarSampler, UpFacingNormalSamplesTheGroundPlaneAlone) {
    for (float ny : {1.0f, -2.0f}) {
        const V3 got = k::sampleTriplanar<Backend>(chain.slot, constantsWithFastAddressing(true), p,
                                                   splat(0.0f, ny, 0.0f), kScale, dA, dB, Backend::allLanes());
        const V3 y = planeSample(1, true);
        EXPECT_EQ(bitsOf(got.x[0]), bitsOf(y.x[0]));
        EXPECT_EQ(bitsOf(got.y[0]), bitsOf(y.y[0]));
        EXPECT_EQ(bitsOf(got.z[0]), bitsOf(y.z[0]));
    }
}

// Both difference vectors are zero, so the footprint is zero. Each lane reads exactly four texels.
TEST_F(TriplanarSampler, ZeroFootprintReadsLevelZeroOnly) {
    CheckedBackend::reset(readableRanges(chain));
    k::sampleTriplanar<CheckedBackend>(chain.slot, constantsWithFastAddressing(true), checked(p),
                                       checked(splat(0.0f, 1.0f, 0.0f)), kScale, checked(splat(0.0f, 0.0f, 0.0f)),
                                       checked(splat(0.0f, 0.0f, 0.0f)), Backend::allLanes());
    for (long reads : CheckedBackend::laneReads) EXPECT_EQ(reads, 4);
    // lastIndices keeps only reads based at the chain's start. Level 0 fills its first 64·64
    // texels, so every index under 4096 comes from level 0.
    for (int64_t index : CheckedBackend::lastIndices) EXPECT_LT(index, 64 * 64);
}

TEST_F(TriplanarSampler, MaskedLanesReadNothingAndComeOutZero) {
    // Masked lanes 1 and 3 carry NaN, infinities, 1e30 and a near-zero normal.
    const V3 pm{lanes(3.7f, kNaN, -2.0f, 1e30f), lanes(-1.25f, kInf, 0.5f, 0.0f), lanes(11.5f, 0.0f, 8.0f, -kInf)};
    const V3 nm{lanes(0.3f, kNaN, 0.0f, 0.0f), lanes(0.8f, 1.0f, 1.0f, 0.0f), lanes(0.52f, 0.0f, 0.0f, 1e-30f)};
    const V3 am{lanes(0.01f, kInf, 0.0f, kNaN), F(0.0f), F(0.01f)};
    for (bool fast : {true, false}) {
        const FrameConstants fc = constantsWithFastAddressing(fast);
        CheckedBackend::reset(readableRanges(chain));
        const auto got = k::sampleTriplanar<CheckedBackend>(chain.slot, fc, checked(pm), checked(nm), kScale, checked(am),
                                                            checked(dB), maskOf(true, false, true, false));
        // Masked lanes make no gathers at all, and no active lane reads outside the chain or the
        // slot.
        EXPECT_EQ(CheckedBackend::laneReads[1] + CheckedBackend::laneReads[3], 0);
        EXPECT_EQ(CheckedBackend::outside, 0);
        for (int i : {1, 3}) {
            EXPECT_EQ(bitsOf(got.x[i]), 0u);
            EXPECT_EQ(bitsOf(got.y[i]), 0u);
            EXPECT_EQ(bitsOf(got.z[i]), 0u);
        }
        // Each active lane must equal a full batch of copies of itself, so lanes cannot affect one
        // another.
        for (int i : {0, 2}) {
            const V3 copies = k::sampleTriplanar<Backend>(chain.slot, fc, splat(pm.x[i], pm.y[i], pm.z[i]),
                                                          splat(nm.x[i], nm.y[i], nm.z[i]), kScale,
                                                          splat(am.x[i], am.y[i], am.z[i]), dB, Backend::allLanes());
            EXPECT_EQ(bitsOf(got.x[i]), bitsOf(copies.x[0]));
            EXPECT_EQ(bitsOf(got.y[i]), bitsOf(copies.y[0]));
            EXPECT_EQ(bitsOf(got.z[i]), bitsOf(copies.z[0]));
        }

        CheckedBackend::reset(readableRanges(chain));
        // With no lane active the sampler reads nothing and returns all-zero bits.
        M none = maskOf(false, false, false, false);
        const auto empty = k::sampleTriplanar<CheckedBackend>(chain.slot, fc, checked(pm), checked(nm), kScale, checked(am),
                                                              checked(dB), none);
        EXPECT_EQ(CheckedBackend::totalReads(), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(empty.x[i]) | bitsOf(empty.y[i]) | bitsOf(empty.z[i]), 0u);
    }
}

TEST_F(TriplanarSampler, NonFinitePositionsNeverReadOutsideTheChain) {
    // Every pair of these values is tried for position and differences, including ±1e20, the
    // infinities and NaN, under a normal that weights all three planes.
    const float values[] = {0.0f, 1e20f, -1e20f, kInf, -kInf, kNaN, 5.5f};
    for (bool fast : {true, false}) {
        CheckedBackend::reset(readableRanges(chain));
        for (float a : values)
            for (float b : values)
                k::sampleTriplanar<CheckedBackend>(chain.slot, constantsWithFastAddressing(fast), checked(splat(a, b, -a)),
                                                   checked(splat(0.5f, 0.6f, 0.62f)), kScale, checked(splat(b, a, 1.0f)),
                                                   checked(splat(0.1f, b, a)), Backend::allLanes());
        EXPECT_EQ(CheckedBackend::outside, 0);
    }
    // Along x with an infinite x, only plane X is sampled, and it does not use x.
    const V3 got = k::sampleTriplanar<Backend>(chain.slot, constantsWithFastAddressing(true), splat(kInf, 0.3f, 0.2f),
                                               splat(1.0f, 0.0f, 0.0f), kScale, dA, dB, Backend::allLanes());
    EXPECT_TRUE(std::isfinite(got.x[0]) && std::isfinite(got.y[0]) && std::isfinite(got.z[0]));
}

}  // namespace
