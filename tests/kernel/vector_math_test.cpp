// The vector builds' own exp, log and power against double precision, their limits, the per-half
// power rule, and gathers that read nothing for inactive lanes.

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/kernel/vector_test_support.h"

namespace {

using zp_vector_test::VectorBuild;
using zp_vector_test::vectorBuilds;

// Distance in units in the last place of the float nearest to the exact value.
double ulpError(float got, double exact) {
    const float nearest = static_cast<float>(exact);
    const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

// Evaluates op over `inputs` in batches of the build's width.
std::vector<float> evaluate(const VectorProbe& p, ProbeMath op, const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size());
    for (size_t i = 0; i < a.size(); i += p.width)
        p.math(op, &a[i], b.empty() ? nullptr : &b[i], nullptr, &out[i]);
    return out;
}

// n values from lo to hi, evenly spaced (or geometrically when geometric), a multiple of 32 long.
std::vector<float> sweep(double lo, double hi, int n, bool geometric) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        v[i] = static_cast<float>(geometric ? lo * std::pow(hi / lo, t) : lo + (hi - lo) * t);
    }
    return v;
}

struct AccuracyCase {
    const char* what;
    ProbeMath op;
    double lo, hi;
    bool geometric;
    float exponent;   // pow only
    double maxUlp;    // measured worst case, with a little room
};

// Bounds from the measured worst cases (exp and log 1-2 ulp; log near 1 held to 2^-25 absolute).
// The power's error grows with |y · ln x|, the rounding of that product scaled by e^(y · ln x):
// measured 4.5 ulp for 0.3, 12.9 for 1.7 and 143 for 300.
const AccuracyCase kAccuracy[] = {
    {"exp near 0", ProbeMath::Exp, -10.0, 10.0, false, 0.0f, 2.0},
    {"exp small results", ProbeMath::Exp, -87.0, -10.0, false, 0.0f, 2.0},
    {"exp large results", ProbeMath::Exp, 10.0, 88.0, false, 0.0f, 2.0},
    {"log", ProbeMath::Log, 1e-30, 1e30, true, 0.0f, 2.0},
    {"log of subnormals", ProbeMath::Log, 1e-44, 1e-38, true, 0.0f, 2.0},
    {"pow 0.3 (sky glow)", ProbeMath::Pow, 1e-6, 1.6, true, 0.3f, 6.0},
    {"pow 1.7 (sun glow)", ProbeMath::Pow, 0.004, 1.5, true, 1.7f, 16.0},
    {"pow 0.12 (vignette)", ProbeMath::Pow, 1e-6, 1.0, true, 0.12f, 4.0},
    {"pow 300 (moon glow)", ProbeMath::Pow, 0.75, 1.0, false, 300.0f, 160.0},
};

TEST(VectorMath, AccuracyAgainstDoublePrecision) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRuns(b)) continue;
        const VectorProbe& p = b.probe();
        for (const AccuracyCase& c : kAccuracy) {
            const std::vector<float> x = sweep(c.lo, c.hi, 32 * 256, c.geometric);
            std::vector<float> y;
            if (c.op == ProbeMath::Pow) y.assign(x.size(), c.exponent);
            const std::vector<float> got = evaluate(p, c.op, x, y);
            double worst = 0.0;
            for (size_t i = 0; i < x.size(); ++i) {
                double exact = 0.0;
                switch (c.op) {
                    case ProbeMath::Exp: exact = std::exp(static_cast<double>(x[i])); break;
                    case ProbeMath::Log: exact = std::log(static_cast<double>(x[i])); break;
                    case ProbeMath::Pow: exact = std::pow(static_cast<double>(x[i]), static_cast<double>(c.exponent)); break;
                }
                if (std::fabs(exact) < 1.2e-38) continue;  // subnormal results are not held to ulps
                double e = ulpError(got[i], exact);
                // Near ln 1 = 0 an ulp of the result vanishes: hold log to 2^-25 absolute there.
                if (c.op == ProbeMath::Log && std::fabs(exact) < 0.25)
                    e = std::min(e, std::fabs(got[i] - exact) / std::ldexp(1.0, -25));
                worst = std::max(worst, e);
            }
            RecordProperty(std::string(b.name) + " " + c.what, std::to_string(worst));
            EXPECT_LE(worst, c.maxUlp) << b.name << ": " << c.what;
        }
    }
}

TEST(VectorMath, LimitsOfExpAndLog) {
    struct Case {
        ProbeMath op;
        float x, want;
    };
    // e^−110 lies far below the smallest subnormal: 0 whether or not an exp keeps subnormal results.
    const Case cases[] = {
        {ProbeMath::Exp, 0.0f, 1.0f},        {ProbeMath::Exp, 100.0f, INFINITY}, {ProbeMath::Exp, INFINITY, INFINITY},
        {ProbeMath::Exp, -110.0f, 0.0f},     {ProbeMath::Exp, -INFINITY, 0.0f},  {ProbeMath::Exp, NAN, NAN},
        {ProbeMath::Log, 1.0f, 0.0f},        {ProbeMath::Log, 0.0f, -INFINITY},  {ProbeMath::Log, INFINITY, INFINITY},
        {ProbeMath::Log, -1.0f, NAN},        {ProbeMath::Log, NAN, NAN},
    };
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRuns(b)) continue;
        const VectorProbe& p = b.probe();
        for (const Case& c : cases) {
            std::vector<float> x(p.width, c.x), out(p.width);
            p.math(c.op, x.data(), nullptr, nullptr, out.data());
            for (float v : out) {
                if (std::isnan(c.want))
                    EXPECT_TRUE(std::isnan(v)) << b.name << " of " << c.x;
                else
                    EXPECT_EQ(v, c.want) << b.name << " of " << c.x;
            }
        }
    }
}

// A half with a base that is negative, −0, infinite or NaN goes whole to powf; the other half
// keeps the in-place values; a +0 base gives 0 in place.
TEST(VectorMath, PowerRuleIsDecidedPerHalf) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRuns(b)) continue;
        const VectorProbe& p = b.probe();
        const int w = p.width, half = w / 2;
        std::vector<float> x(w), y(w, 0.12f), inPlace(w), mixed(w);
        for (int i = 0; i < w; ++i) x[i] = 0.013f + 0.031f * static_cast<float>(i);
        x[3] = 0.0f;
        p.math(ProbeMath::Pow, x.data(), y.data(), nullptr, inPlace.data());
        EXPECT_EQ(inPlace[3], 0.0f) << b.name;
        for (float odd : {-0.5f, -0.0f, INFINITY, NAN}) {
            std::vector<float> xm = x;
            xm[half + 1] = odd;
            p.math(ProbeMath::Pow, xm.data(), y.data(), nullptr, mixed.data());
            for (int i = 0; i < half; ++i) EXPECT_EQ(mixed[i], inPlace[i]) << b.name << " lane " << i;
            for (int i = half; i < w; ++i) {
                const float want = ::powf(xm[i], y[i]);
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(mixed[i])) << b.name << " lane " << i;
                else
                    EXPECT_EQ(mixed[i], want) << b.name << " lane " << i << " with " << odd;
            }
        }
    }
}

// Lanes outside a power's mask raise 1 to the power 1: whatever they hold, they never decide
// their half's way, so no other lane changes by a bit, and they come back as 1.
TEST(VectorMath, LanesOutsideThePowerMaskChangeNoOtherLane) {
    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRuns(b)) continue;
        const VectorProbe& p = b.probe();
        const int w = p.width, half = w / 2;
        std::vector<float> x(w), y(w, 0.12f), clean(w), got(w);
        std::vector<int32_t> active(w, 1);
        active[1] = active[half + 2] = 0;
        for (int i = 0; i < w; ++i) x[i] = 0.013f + 0.031f * static_cast<float>(i);
        p.math(ProbeMath::Pow, x.data(), y.data(), active.data(), clean.data());
        for (float odd : {-0.5f, -0.0f, INFINITY, NAN}) {
            std::vector<float> xm = x, ym = y;
            xm[1] = xm[half + 2] = odd;
            ym[1] = NAN;
            ym[half + 2] = -3.0f;
            p.math(ProbeMath::Pow, xm.data(), ym.data(), active.data(), got.data());
            for (int i = 0; i < w; ++i) {
                if (active[i])
                    EXPECT_EQ(std::memcmp(&got[i], &clean[i], 4), 0) << b.name << " lane " << i << " with " << odd;
                else
                    EXPECT_EQ(got[i], 1.0f) << b.name << " lane " << i;
            }
        }
    }
}

// A texture placed against a no-access page: lanes outside the mask point into that page and
// must read nothing (a read would fault) and come back as 0.
TEST(VectorMath, MaskedGathersReadNothingForInactiveLanes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    uint8_t* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
    uint32_t* texels = reinterpret_cast<uint32_t*>(block + page) - 64;  // the last 64 words of the open page
    for (uint32_t i = 0; i < 64; ++i) texels[i] = 0xA5000000u + i;

    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRuns(b)) continue;
        const VectorProbe& p = b.probe();
        const int w = p.width;
        std::vector<int32_t> index(w), active(w);
        std::vector<uint32_t> out(w, 0xFFFFFFFFu);
        for (int i = 0; i < w; ++i) {
            active[i] = (i % 3) != 1;
            index[i] = active[i] ? (5 * i) % 64 : 64 + 17 * i;  // inactive: inside the no-access page
        }
        p.gather(texels, index.data(), active.data(), out.data());
        for (int i = 0; i < w; ++i)
            EXPECT_EQ(out[i], active[i] ? texels[index[i]] : 0u) << b.name << " lane " << i;
        // A negative index reads below the base.
        std::fill(active.begin(), active.end(), 0);
        index[0] = -1;
        active[0] = 1;
        p.gather(texels + 1, index.data(), active.data(), out.data());
        EXPECT_EQ(out[0], texels[0]) << b.name;
    }
    VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
