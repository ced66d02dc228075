// The valley's distance field in its four forms, and the lattice hash and value noise under it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kernel/terrain/valley_distance.h"
#include "tests/kernel/kernel_test_support.h"

namespace {

using namespace zp_kernel_test;
using namespace zp_kernel_scalar;
using V = Vec3<B>;
using I = B::I;

const float kInf = std::numeric_limits<float>::infinity();

B::M laneMask(bool a, bool b, bool c, bool d) { return B::M{{a, b, c, d}}; }

TEST(LatticeHash, ValuesOfBothTables) {
    struct Case { int32_t i, j; uint32_t hash; float value; };
    const Case cases[] = {{0, 0, 0u, 0.0f},
                          {1, 0, 1770756641u, 0.4122864f},
                          {0, 1, 936331977u, 0.21800677f},
                          {1, 1, 28192936u, 0.0065641794f},
                          {-1, 0, 2524210655u, 0.5877136f}};
    for (const Case& c : cases) {
        const uint32_t h = latticeHash<B>(I(static_cast<uint32_t>(c.i)), I(static_cast<uint32_t>(c.j))).v[0];
        EXPECT_EQ(h, c.hash) << c.i << ", " << c.j;
        EXPECT_EQ(cellHash2<B>(I(static_cast<uint32_t>(c.i)), I(static_cast<uint32_t>(c.j))).v[0], c.hash);
        EXPECT_EQ(latticeCornerValue<B>(I(h))[0] * 0x1p-32f, c.value) << c.i << ", " << c.j;
    }
    EXPECT_EQ(cellHash2<B>(I(1u), I(0u)).v[0], 0x698B9A21u);
    EXPECT_EQ(latticeCornerValue<B>(I(0x698B9A21u))[0], 1770756608.0f);
    EXPECT_EQ(latticeHash<B>(I(1u), I(1u), I(1u)).v[0], 3172421959u);
    EXPECT_EQ(cellHash3<B>(I(1u), I(1u), I(1u)).v[0], 3172421959u);
    EXPECT_EQ(cellHash3<B>(I(0u), I(0u), I(0u)).v[0], 0u);
    EXPECT_EQ(latticeCornerValue<B>(I(3172421959u))[0] * 0x1p-32f, 0.73863703f);
    // A half of 2^31 − 64 or more rounds up: the unit value is exactly 1.
    EXPECT_EQ(latticeCornerValue<B>(I(0xFFFFFF80u))[0] * 0x1p-32f, 1.0f);
}

TEST(ValueNoise, StatedValues) {
    EXPECT_EQ(valueNoise2<B>(F(0.0f), F(0.0f))[0], 0.0f);
    EXPECT_EQ(valueNoise2<B>(F(0.5f), F(0.5f))[0], 0.15921435f);
    EXPECT_EQ(valueNoise2<B>(F(1.0f), F(0.0f))[0], 0.4122864f);
    // Negative coordinates take the floor: −0.25 lies in cell −1 at fraction 0.75.
    EXPECT_EQ(valueNoise2<B>(F(-1.0f), F(0.0f))[0], 0.5877136f);
    EXPECT_EQ(valueNoise3<B>(F(1.0f), F(1.0f), F(1.0f))[0], 0.73863703f);
}

TEST(ValleyDistance, ReferenceValues) {
    // Full field (surfaceDistance), coarse field, and sceneDistanceCoarse at thresholds 1 and 0.
    struct Case { float x, y, z, full; };
    const Case cases[] = {{0, 10, 0, 4.4989f}, {0, 1.75f, 0, 0.9233f}, {12, 0, 100, 1.5694f}, {30, -3, 450, 0.0283f}};
    const B::M all = B::allLanes();
    for (const Case& c : cases) {
        const V p = splat(c.x, c.y, c.z);
        EXPECT_NEAR(surfaceDistance<B>(p, all)[0], c.full, 5e-5f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(sceneDistance<B>(p, kInf, all)[0], c.full, 5e-5f);
    }
    const V valleyFloor = splat(0, 1.75f, 0), high = splat(0, 10, 0);
    EXPECT_NEAR(surfaceDistanceCoarse<B>(valleyFloor, all)[0], 0.9789f, 5e-5f);
    EXPECT_NEAR(sceneDistanceCoarse<B>(valleyFloor, 1.0f, all)[0], 0.9789f, 5e-5f);
    EXPECT_NEAR(sceneDistanceCoarse<B>(valleyFloor, 0.0f, all)[0], 0.1426f, 5e-5f);
    EXPECT_NEAR(surfaceDistanceCoarse<B>(high, all)[0], 5.6089f, 5e-5f);
    EXPECT_NEAR(sceneDistanceCoarse<B>(high, 1.0f, all)[0], 3.7211f, 5e-5f);
    EXPECT_NEAR(sceneDistanceCoarse<B>(high, 0.0f, all)[0], 3.7211f, 5e-5f);
    // Far from the ground the coarse field lies exactly D above the full one.
    EXPECT_EQ(surfaceDistanceCoarse<B>(high, all)[0] - 1.11f, surfaceDistance<B>(high, all)[0]);
}

// Points spread over the valley, its banks, the shelf, the beach and the sea floor, from inside
// the ground to well above it.
std::vector<V> randomBatches(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(-45.0f, 45.0f), y(-7.0f, 12.0f), z(-200.0f, 1000.0f);
    std::vector<V> batches;
    for (int i = 0; i < count; ++i) {
        V p;
        for (int k = 0; k < 4; ++k) {
            const float pz = z(rng);
            p.x[k] = x(rng) + 8.0f * std::sin(0.075f * pz);
            p.y[k] = y(rng);
            p.z[k] = pz;
        }
        batches.push_back(p);
    }
    return batches;
}

TEST(ValleyDistance, UnboundedThresholdGivesTheFullFieldBitForBit) {
    const B::M all = B::allLanes();
    for (const V& p : randomBatches(3000, 1)) {
        const F full = surfaceDistance<B>(p, all), bounded = sceneDistance<B>(p, kInf, all);
        const F coarse = surfaceDistanceCoarse<B>(p, all), boundedCoarse = sceneDistanceCoarse<B>(p, kInf, all);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(bitsOf(bounded[k]), bitsOf(full[k])) << p.x[k] << " " << p.y[k] << " " << p.z[k];
            ASSERT_EQ(bitsOf(boundedCoarse[k]), bitsOf(coarse[k])) << p.x[k] << " " << p.y[k] << " " << p.z[k];
        }
    }
}

TEST(ValleyDistance, EarlyOutsAreLowerBoundsAboveTheThreshold) {
    const B::M all = B::allLanes();
    const float kRoundingSlack = 4.8e-7f;  // four units in the last place at 1
    int bounded = 0;
    for (float thr : {0.0f, 0.17f, 0.8f, 1.0f, 3.0f}) {
        for (const V& p : randomBatches(1500, 2)) {
            const F full = surfaceDistance<B>(p, all), coarse = surfaceDistanceCoarse<B>(p, all);
            const F d = sceneDistance<B>(p, thr, all), dc = sceneDistanceCoarse<B>(p, thr, all);
            for (int k = 0; k < 4; ++k) {
                // Where sand is nearly 1, the remaining slack (1 − sand)·0.5·A·rest is smaller than
                // the rounding of ((0.3·first − S)·sand + S) as S changes over the later octaves,
                // so a bound can lie a few ulp above the final value.
                ASSERT_LE(d[k], full[k] + kRoundingSlack * std::max(1.0f, std::fabs(full[k])))
                    << thr << " at " << p.x[k] << " " << p.y[k] << " " << p.z[k];
                ASSERT_LE(dc[k], coarse[k] + kRoundingSlack * std::max(1.0f, std::fabs(coarse[k])))
                    << thr << " at " << p.x[k] << " " << p.y[k] << " " << p.z[k];
                // A bound is only returned above the threshold; otherwise the value is the full one.
                if (d[k] != full[k]) {
                    ASSERT_GT(d[k], thr);
                }
                if (dc[k] != coarse[k]) {
                    ASSERT_GT(dc[k], thr);
                }
                // So a caller comparing with a value not above its threshold gets the same answer.
                ASSERT_EQ(d[k] > thr, full[k] > thr);
                bounded += d[k] != full[k];
            }
        }
    }
    EXPECT_GT(bounded, 1000);  // the bounds do cut the work short
}

TEST(ValleyDistance, BoundEqualToTheThresholdDoesNotStop) {
    const B::M all = B::allLanes();
    const V high = splat(0, 10, 0);
    // The first bound passed as the threshold does not stop the field: a later bound does.
    const float firstCoarse = sceneDistanceCoarse<B>(high, 0.0f, all)[0];
    EXPECT_GT(sceneDistanceCoarse<B>(high, firstCoarse, all)[0], firstCoarse);
    const float first = sceneDistance<B>(high, 0.0f, all)[0];
    EXPECT_EQ(first, firstCoarse - 1.11f);
    EXPECT_GT(sceneDistance<B>(high, first, all)[0], first);
    EXPECT_EQ(sceneDistance<B>(high, std::nextafter(first, 0.0f), all)[0], first);
}

TEST(ValleyDistance, InactiveLanesAndLaneIndependence) {
    const V p{lanes(0, 12, 30, 3), lanes(10, 0, -3, 1.9f), lanes(0, 100, 450, 7)};
    const B::M some = laneMask(true, false, true, false);
    const F scene = sceneDistance<B>(p, 0.5f, some), surface = surfaceDistance<B>(p, some);
    const F sceneC = sceneDistanceCoarse<B>(p, 0.5f, some), surfaceC = surfaceDistanceCoarse<B>(p, some);
    for (int k : {1, 3}) {
        EXPECT_EQ(bitsOf(scene[k]), 0u);
        EXPECT_EQ(bitsOf(surface[k]), 0u);
        EXPECT_EQ(bitsOf(sceneC[k]), 0u);
        EXPECT_TRUE(std::isnan(surfaceC[k]));
    }
    // An active lane gets what it gets alone in a full batch of copies of itself.
    for (int k : {0, 2}) {
        const V alone = splat(p.x[k], p.y[k], p.z[k]);
        const B::M all = B::allLanes();
        EXPECT_EQ(bitsOf(scene[k]), bitsOf(sceneDistance<B>(alone, 0.5f, all)[0]));
        EXPECT_EQ(bitsOf(surface[k]), bitsOf(surfaceDistance<B>(alone, all)[0]));
        EXPECT_EQ(bitsOf(sceneC[k]), bitsOf(sceneDistanceCoarse<B>(alone, 0.5f, all)[0]));
        EXPECT_EQ(bitsOf(surfaceC[k]), bitsOf(surfaceDistanceCoarse<B>(alone, all)[0]));
    }
}

TEST(ValleyDistance, FarAboveTheGroundTheDetailIsItsFullDepth) {
    // Far from the ground (d > D + 0.6) the full field is the coarse one less D exactly; on the
    // low plain (dx ≤ −34) D is 0.35 of 1.11.
    const B::M all = B::allLanes();
    const float D = (1.0f - 1.0f * 0.65f) * 1.11f;
    const V plain = splat(-60.0f, 12.0f, 0.0f);
    EXPECT_EQ(surfaceDistance<B>(plain, all)[0], surfaceDistanceCoarse<B>(plain, all)[0] - D);
}

}  // namespace
