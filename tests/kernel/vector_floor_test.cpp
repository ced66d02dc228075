// Every vector build's floor is the exact floor, −0 kept, for every float: the rounding
// instruction toward −∞ where the build has one, SSE2's clamped truncation otherwise. So the
// SSE2 and SSE4.1 builds agree bit for bit wherever the kernel floors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/kernel/sse_test_support.h"

namespace {

using zp_vector_test::VectorBuild;

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

float fromBits(uint32_t u) {
    float x;
    std::memcpy(&x, &u, 4);
    return x;
}

// Signed zeros, fractions on both sides of whole numbers, the edges of the 2^23 range where
// every float is whole and of the 32-bit range where truncation fails, infinities, NaN, and
// subnormals; then spread bit patterns over every exponent.
std::vector<float> floorInputs() {
    std::vector<float> v = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.7f, -1.5f, -2.0f, 0.99999994f, -0.99999994f,
                            8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 16777215.0f, 2147483520.0f,
                            -2147483648.0f, 2147483648.0f, -2147483904.0f, 3e9f, -3e9f, 1e38f, -1e38f, INFINITY,
                            -INFINITY, NAN, -NAN, 1e-45f, -1e-45f, 1.17549435e-38f, -1.17549435e-38f};
    uint32_t state = 12345u;
    for (int i = 0; i < (1 << 18); ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t u = state;
        const float x = fromBits(u);
        if (!std::isnan(x)) v.push_back(x);
    }
    while (v.size() % 32) v.push_back(-0.0f);
    return v;
}

std::vector<VectorBuild> everyVectorBuild() {
    std::vector<VectorBuild> builds = zp_vector_test::sseBuilds();
    for (const VectorBuild& b : zp_vector_test::vectorBuilds()) builds.push_back(b);
    return builds;
}

TEST(VectorFloor, IsTheExactFloorWithMinusZeroKeptInEveryBuild) {
    const std::vector<float> in = floorInputs();
    for (const VectorBuild& build : everyVectorBuild()) {
        if (!zp_vector_test::processorRunsCode(build)) continue;
        const VectorProbe& p = build.probe();
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); i += p.width) p.floor(&in[i], &out[i]);
        int wrong = 0;
        for (size_t i = 0; i < in.size() && wrong < 5; ++i) {
            const float want = std::floor(in[i]);
            const bool same = std::isnan(want) ? std::isnan(out[i]) : bitsOf(out[i]) == bitsOf(want);
            if (!same) {
                ++wrong;
                ADD_FAILURE() << build.name << ": floor(" << in[i] << ") = " << out[i] << ", bits " << std::hex
                              << bitsOf(out[i]) << ", want " << bitsOf(want) << std::dec;
            }
        }
    }
}

}  // namespace
