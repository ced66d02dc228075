// Turn functions, radian sine, exact products, lattice hash, value noise, simplex noise and the
// camera's sine and cosine.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kernel/frame/camera_sine.h"
#include "kernel/math/simplex_noise.h"
#include "kernel/math/turn_functions.h"
#include "kernel/math/value_noise.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;

// Each wrapper puts the same float into every lane of a batch and returns lane 0, so a kernel
// function can be called like a plain float function.
float sinTurns1(float x) { return sinTurns<B>(F(x))[0]; }
float cosTurns1(float x) { return cosTurns<B>(F(x))[0]; }
float waveExp1(float x) { return waveExp<B>(F(x))[0]; }

// The expected values are exact float results and not the true function values; for example
// cosTurns(0) gives 0.9999992, which pins the approximation bit for bit.
TEST(TurnFunctions, StatedValues) {
    struct Case { float (*fn)(float); float x; float expected; };
    const Case cases[] = {
        {cosTurns1, 0.0f, 0.9999992f},   {cosTurns1, 0.5f, -1.000001f},     {sinTurns1, 0.25f, 0.9999999f},
        {sinTurns1, 0.5f, -4.7683716e-7f}, {sinTurns1, -0.5f, 4.7683716e-7f}, {sinTurns1, 0.125f, 0.70710677f},
        {cosTurns1, 0.125f, 0.70710754f}, {sinTurns1, 1.0f, 0.0f},           {cosTurns1, 1.0f, 0.9999992f},
        {sinTurns1, 1.5f, 4.7683716e-7f},  // ties to even: 1.5 reduces to −0.5
        {waveExp1, -1.0f, 0.1353357f},   {waveExp1, 0.0f, 0.36788028f},     {waveExp1, 1.0f, 0.99999696f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.x), c.expected) << "x = " << c.x;
}

// Arguments are in turns, so the reference is sin(2πx) over −4 to 4 turns, with each sample
// shifted by 0.000123 off the multiples of 0.001.
TEST(TurnFunctions, StayWithinTheirErrorBounds) {
    for (int i = -4000; i <= 4000; ++i) {
        const float x = i / 1000.0f + 0.000123f;
        const double a = 6.283185307179586 * x;
        ASSERT_NEAR(sinTurns1(x), std::sin(a), 8.4e-7) << x;
        ASSERT_NEAR(cosTurns1(x), std::cos(a), 1.4e-6) << x;
    }
    // waveExp is checked against exp(s − 1) for s in [−1, 1], which fits the stated value of about
    // e⁻¹ at s = 0.
    for (int i = -1000; i <= 1000; ++i) {
        const float s = i / 1000.0f;
        ASSERT_NEAR(waveExp1(s), std::exp(s - 1.0), 3.1e-6) << s;
    }
}

// The exact remainder of a product, from the split constants, equals the fused one.
TEST(ExactProduct, RemainderMatchesHardwareFma) {
    // The reference is the processor's fused multiply-add, so without one the test is skipped and
    // not failed.
    if (!processorHasFma()) GTEST_SKIP() << "no fused multiply-add on this processor";
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(-2.0e5f, 2.0e5f);
    const SplitConstant constants[] = {kInverseTwoPi, kGradientKy1, kGradientKy2};
    for (int i = 0; i < 200000; ++i) {
        // One sample in three comes from the wide range. The rest are scaled by 2^−(i mod 40),
        // which reaches magnitudes as small as 2⁻³⁹ times the range.
        const float x = (i % 3 == 0) ? wide(rng) : std::ldexp(wide(rng), -(i % 40));
        for (const SplitConstant& k : constants) {
            const float p = x * k.value;
            // productRemainder receives x, the split constant and the already rounded product p,
            // and must return x·k − p exactly, as the fused operation does with a single rounding.
            const float lo = productRemainder<B>(F(x), k, F(p))[0];
            ASSERT_EQ(bitsOf(lo), bitsOf(hardwareFma(x, k.value, -p))) << x << " × " << k.value;
        }
    }
}

// d = L.y × ky + round(L.x × kx) rounded once, for lattice points as the noise forms them.
TEST(ExactProduct, LatticeMultiplyAddMatchesHardwareFma) {
    if (!processorHasFma()) GTEST_SKIP() << "no fused multiply-add on this processor";
    for (int ly = -3000; ly <= 3000; ly += 1) {
        for (int lx = -3000; lx <= 3000; lx += 37) {
            const float fx = static_cast<float>(lx), fy = static_cast<float>(ly);
            // These are the rounded x terms of the lattice gradient. The comparisons pair
            // kGradientKy1 with 311.7 and kGradientKy2 with 183.3.
            const float c1 = fx * 127.1f, c2 = fx * 269.5f;
            ASSERT_EQ(bitsOf(exactMultiplyAdd<B>(F(fy), kGradientKy1, F(c1))[0]), bitsOf(hardwareFma(fy, 311.7f, c1)))
                << lx << ", " << ly;
            ASSERT_EQ(bitsOf(exactMultiplyAdd<B>(F(fy), kGradientKy2, F(c2))[0]), bitsOf(hardwareFma(fy, 183.3f, c2)))
                << lx << ", " << ly;
        }
    }
    // Far lattice points too.
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> far(-400000, 400000);
    // Random lattice points up to ±400000 test the exact multiply-add where the products are much
    // larger than in the dense grid above.
    for (int i = 0; i < 500000; ++i) {
        const float fx = static_cast<float>(far(rng)), fy = static_cast<float>(far(rng));
        const float c1 = fx * 127.1f, c2 = fx * 269.5f;
        ASSERT_EQ(bitsOf(exactMultiplyAdd<B>(F(fy), kGradientKy1, F(c1))[0]), bitsOf(hardwareFma(fy, 311.7f, c1)))
            << fx << ", " << fy;
        ASSERT_EQ(bitsOf(exactMultiplyAdd<B>(F(fy), kGradientKy2, F(c2))[0]), bitsOf(hardwareFma(fy, 183.3f, c2)))
            << fx << ", " << fy;
    }
}

// The radian sine as its steps read, with the product's remainder from the processor's FMA.
float referenceSinRadians(float x) {
    // hi is x/(2π) rounded to float, with 0.15915494 as the float value of 1/(2π).
    float hi = x * 0.15915494f;
    const float lo = hardwareFma(x, 0.15915494f, -hi);
    // A remainder whose sign is opposite to hi means rounding increased hi's magnitude.
    // Decrementing its bit pattern moves it one step toward zero, for either sign, so the product
    // is in effect truncated.
    if (lo * hi < 0.0f) {
        uint32_t u = bitsOf(hi) - 1;
        std::memcpy(&hi, &u, 4);
    }
    // For |hi| < 2²², adding and subtracting 1.5 × 2²³ rounds hi to the nearest integer with ties
    // to even, so f is the signed fractional turn in [−0.5, 0.5].
    float f = hi - ((hi + 12582912.0f) - 12582912.0f);
    // This folds |f| > 0.25 through sin(π − θ) = sin θ so that f stays in [−0.25, 0.25]; for
    // example, f = 0.4 becomes 0.5 − 0.4 = 0.1.
    if (std::fabs(f) > 0.25f) f = (f < 0.0f ? -0.5f : 0.5f) - f;
    const float u = f * 6.2831855f, u2 = u * u;
    // An odd polynomial in u is evaluated by Horner's rule in u², from the highest coefficient
    // down.
    float p = 2.7557319e-06f - u2 * 2.5052108e-08f;
    p = p * u2 - 0.0001984127f;
    p = p * u2 + 0.008333334f;
    p = p * u2 - 0.16666667f;
    // The result is u + u³·p, computed in the same order as the kernel so that the bits agree.
    return (u2 * u) * p + u;
}

TEST(RadianSine, MatchesItsStepsWithAFusedProduct) {
    if (!processorHasFma()) GTEST_SKIP() << "no fused multiply-add on this processor";
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> wide(-6.0e5f, 6.0e5f), narrow(-10.0f, 10.0f);
    for (int i = 0; i < 300000; ++i) {
        const float x = (i & 1) ? wide(rng) : narrow(rng);
        ASSERT_EQ(bitsOf(sinRadians<B>(F(x))[0]), bitsOf(referenceSinRadians(x))) << x;
    }
}

TEST(RadianSine, IsASine) {
    for (int i = -20000; i <= 20000; ++i) {
        const float x = i * 0.01f;
        // The tolerance grows by 2e-7 per unit of |x|, because the reduced argument loses absolute
        // accuracy as x grows.
        ASSERT_NEAR(sinRadians<B>(F(x))[0], std::sin(static_cast<double>(x)), 2e-5 + std::fabs(x) * 2e-7) << x;
    }
}

uint32_t hash2(int32_t i, int32_t j) {
    // A negative index is cast to its two's-complement unsigned value, so −1 hashes as 0xFFFFFFFF.
    return latticeHash<B>(B::I(static_cast<uint32_t>(i)), B::I(static_cast<uint32_t>(j))).v[0];
}

TEST(LatticeHash, StatedValues) {
    // The origin hashes to 0 for both the two- and three-argument forms, which makes the noise
    // there exactly 0.
    EXPECT_EQ(hash2(0, 0), 0u);
    EXPECT_EQ(hash2(1, 0), 1770756641u);
    EXPECT_EQ(hash2(0, 1), 936331977u);
    EXPECT_EQ(hash2(1, 1), 28192936u);
    EXPECT_EQ(hash2(-1, 0), 2524210655u);
    EXPECT_EQ(latticeHash<B>(B::I(1u), B::I(1u), B::I(1u)).v[0], 3172421959u);
    EXPECT_EQ(latticeHash<B>(B::I(0u), B::I(0u), B::I(0u)).v[0], 0u);
}

float noise2(float x, float z) { return valueNoise2<B>(F(x), F(z))[0]; }

TEST(ValueNoise, LatticePointsTakeTheirCornerValues) {
    struct Case { float x, z, expected; };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.4122864f}, {0.0f, 1.0f, 0.21800677f},
        {1.0f, 1.0f, 0.0065641794f}, {-1.0f, 0.0f, 0.5877136f}, {0.5f, 0.5f, 0.15921435f},
    };
    for (const Case& c : cases) EXPECT_EQ(noise2(c.x, c.z), c.expected) << c.x << ", " << c.z;
    EXPECT_EQ(valueNoise3<B>(F(1.0f), F(1.0f), F(1.0f))[0], 0.73863703f);
    EXPECT_EQ(valueNoise3<B>(F(0.0f), F(0.0f), F(0.0f))[0], 0.0f);
}

TEST(ValueNoise, NegativeCoordinatesUseTheFloor) {
    // −0.25 lies in cell −1 with fraction 0.75: weight (3 − 1.5) × 0.5625.
    const float v0 = noise2(-1.0f, 0.0f), v1 = noise2(0.0f, 0.0f);
    // This is the smoothstep weight (3 − 2f)·f². With f = 0.75: (3 − 1.5) × 0.5625 = 0.84375.
    const float s = (3.0f - 2.0f * 0.75f) * (0.75f * 0.75f);
    // With z = 0 only the x blend between corners −1 and 0 applies, and the expression mirrors the
    // kernel's order so that the result matches exactly.
    EXPECT_EQ(noise2(-0.25f, 0.0f), (v0 + (v1 - v0) * s));
}

TEST(ValueNoise, HighHashesReachExactlyOne) {
    // Corner values round to float; a half-hash of 2^31 − 64 or more rounds up to 2^31.
    EXPECT_EQ(latticeCornerValue<B>(B::I(0xFFFFFFFFu))[0] * 0x1p-32f, 1.0f);
    EXPECT_EQ(latticeCornerValue<B>(B::I(0xFFFFFF80u))[0] * 0x1p-32f, 1.0f);  // half 2^31 − 64
    // 0xFFFFFF80 is the lowest hash that rounds to 1.0, and the hash just below it stays under 1.
    EXPECT_LT(latticeCornerValue<B>(B::I(0xFFFFFF7Fu))[0] * 0x1p-32f, 1.0f);
}

TEST(ValueNoise, ContinuousAcrossCellBorders) {
    for (float border : {-3.0f, -1.0f, 0.0f, 2.0f, 17.0f}) {
        for (float z : {0.3f, 5.7f}) {
            // nextafter toward −1e9 gives the largest float below the border, so that point lies
            // in the previous cell.
            const float below = noise2(std::nextafter(border, -1e9f), z), at = noise2(border, z);
            EXPECT_NEAR(below, at, 1e-6f) << border;
        }
    }
}

TEST(SimplexNoise, ZeroAtTheOriginAndBounded) {
    EXPECT_EQ(simplexNoise<B>(F(0.0f), F(0.0f))[0], 0.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-50.0f, 50.0f);
    for (int i = 0; i < 20000; ++i) {
        const float n = simplexNoise<B>(F(d(rng)), F(d(rng)))[0];
        // Over 20000 random points in [−50, 50]², no result may exceed 1 in magnitude.
        ASSERT_TRUE(std::fabs(n) <= 1.0f) << n;
    }
}

TEST(SimplexNoise, TieTakesTheLowerRightMiddleCorner) {
    // On the diagonal a.x = a.y; the result equals the sum with the middle corner at i + (1, 0).
    const float x = 0.3f, y = 0.3f;
    // 0.36602542 and 0.21132487 are the usual 2D simplex skew and unskew factors, and the corners
    // below are offset by one and two unskew steps.
    const float s = (x + y) * 0.36602542f;
    const float ix = std::floor(x + s), iy = std::floor(y + s);
    const float t = (ix + iy) * 0.21132487f;
    const float ax = (x - ix) + t, ay = (y - iy) + t;
    // Equal offsets are the tie case, in which the kernel must choose the middle corner at (1, 0).
    ASSERT_EQ(ax, ay);
    const F bx = F((ax - 1.0f) + 0.21132487f), by = F((ay - 0.0f) + 0.21132487f);
    const F cx = F((ax - 1.0f) + 0.42264974f), cy = F((ay - 1.0f) + 0.42264974f);
    // The three corner terms are each scaled by 70 and added in the kernel's order, because a
    // different order could change the rounded sum.
    const float expected = (70.0f * simplexCorner<B>(F(ax), F(ay), F(ix), F(iy))[0] +
                            70.0f * simplexCorner<B>(bx, by, F(ix + 1.0f), F(iy))[0]) +
                           70.0f * simplexCorner<B>(cx, cy, F(ix + 1.0f), F(iy + 1.0f))[0];
    EXPECT_EQ(simplexNoise<B>(F(x), F(y))[0], expected);
}

TEST(CameraSine, CloseToTheSineAndCosine) {
    // Samples run to about ±3460 radians with a fixed absolute tolerance of 3e-7.
    for (int i = -200000; i <= 200000; ++i) {
        const float x = i * 0.0173f;
        const SineCosine sc = cameraSineCosine<B>(x);
        ASSERT_NEAR(sc.sin, std::sin(static_cast<double>(x)), 3e-7) << x;
        ASSERT_NEAR(sc.cos, std::cos(static_cast<double>(x)), 3e-7) << x;
    }
    EXPECT_EQ(cameraSineCosine<B>(0.0f).sin, 0.0f);
    EXPECT_EQ(cameraSineCosine<B>(0.0f).cos, 1.0f);
}

}  // namespace
