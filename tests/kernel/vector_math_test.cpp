// The vector builds' own exp, log and power: against double precision over the ranges the kernel
// uses, the special values of the unfused builds' routines against the C functions, their limits,
// the fused builds' per-half power rule and its lane mask, the builds that share routines against
// one another, gathers that read nothing for inactive lanes, and the value noise's corner values.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kernel/sse_test_support.h"
#include "tests/kernel/vector_test_support.h"

namespace {

using zp_vector_test::VectorBuild;
using zp_vector_test::vectorBuilds;

// Every build with vector routines: the unfused ones (sse2, sse4, avx), whose powf, expf and logf
// follow the C functions for every input, then the fused ones.
const std::vector<VectorBuild>& mathBuilds() {
    static const std::vector<VectorBuild> builds = [] {
        std::vector<VectorBuild> all = zp_vector_test::sseBuilds();
        for (const VectorBuild& b : vectorBuilds())
            all.insert(std::strcmp(b.name, "avx") == 0 ? all.begin() + 2 : all.end(), b);
        return all;
    }();
    return builds;
}

bool followsTheCFunctions(const VectorBuild& b) {
    return std::strcmp(b.name, "sse2") == 0 || std::strcmp(b.name, "sse4") == 0 || std::strcmp(b.name, "avx") == 0;
}

// Distance in units in the last place of the float nearest to the exact value (subnormal results
// in units of the smallest subnormal).
double ulpError(float got, double exact) {
    const float nearest = static_cast<float>(exact);
    const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

// Evaluates op over `inputs` in batches of the build's width.
std::vector<float> evaluate(const VectorProbe& p, ProbeMath op, const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size());
    p.math(op, static_cast<int>(a.size()), a.data(), b.empty() ? nullptr : b.data(), nullptr, out.data());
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
    float exponent;     // pow only
    double maxUlp;      // measured worst case over every build, with a little room
    bool beyondNormal;  // results beyond the normal floats (subnormal, or above 2^127): the unfused
                        // builds only, whose exp follows expf there too
};

// Bounds from the measured worst cases: exp and log within 1 ulp (log near 1 held to 2^-25
// absolute). The power forms y · ln x in two parts, so the rounding of that product, which grows
// with |y · ln x|, no longer counts: measured within 1.2 ulp, but 4.1 for the power 300, where the
// logarithm's own error is multiplied by 300.
const AccuracyCase kAccuracy[] = {
    {"exp near 0", ProbeMath::Exp, -10.0, 10.0, false, 0.0f, 1.0, false},
    {"exp small results", ProbeMath::Exp, -87.0, -10.0, false, 0.0f, 1.0, false},
    {"exp large results", ProbeMath::Exp, 10.0, 88.0, false, 0.0f, 1.0, false},
    {"exp subnormal results", ProbeMath::Exp, -103.9, -87.4, false, 0.0f, 1.0, true},
    {"exp results above 2^127", ProbeMath::Exp, 88.03, 88.72, false, 0.0f, 1.0, true},
    {"log", ProbeMath::Log, 1e-30, 1e30, true, 0.0f, 1.0, false},
    {"log near 1", ProbeMath::Log, 0.5, 2.0, false, 0.0f, 1.0, false},
    {"log of subnormals", ProbeMath::Log, 1e-44, 1e-38, true, 0.0f, 1.0, false},
    {"pow 0.3 (sky glow)", ProbeMath::Pow, 1e-6, 1.6, true, 0.3f, 1.5, false},
    {"pow 1.7 (sun glow)", ProbeMath::Pow, 0.004, 1.5, true, 1.7f, 1.5, false},
    {"pow 0.12 (vignette)", ProbeMath::Pow, 1e-6, 1.0, true, 0.12f, 1.5, false},
    {"pow 1.6 (texture gamma)", ProbeMath::Pow, 1.0 / 255.0, 1.0, true, 1.6f, 1.5, false},
    {"pow 4.5 (Fresnel)", ProbeMath::Pow, 1e-3, 1.0, true, 4.5f, 1.5, false},
    {"pow 300 (moon glow)", ProbeMath::Pow, 0.75, 1.0, false, 300.0f, 5.0, false},
    {"pow 1228 (highlight)", ProbeMath::Pow, 0.93, 1.0, false, 1228.0f, 1.5, false},
};

TEST(VectorMath, AccuracyAgainstDoublePrecision) {
    for (const VectorBuild& b : mathBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        for (const AccuracyCase& c : kAccuracy) {
            if (c.beyondNormal && !followsTheCFunctions(b)) continue;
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
                if (std::fabs(exact) < 1.2e-38 && !c.beyondNormal) continue;  // flushed by the fused builds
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

// x^1.6 (the float nearest 1.6) of every float in [1/255, 1]: the fused builds' material colour
// linearises every texel channel through this power in place, without the C function, so its
// texture colours stay within rounding of the reference's only while the power is within 16 ulp,
// and within 4 ulp for more than 99 % of the bases (measured: all within 1.19 ulp). The fused
// builds give the same bits. For speed the error comes from got^5 / x^8 in double precision,
// which is (1 + δ)^5 for got = x^1.6 (1 + δ), corrected by x^(1.6f − 1.6) = 1 + (1.6f − 1.6) ln x.
TEST(VectorMath, TextureGammaOverEveryBaseFrom1Over255To1) {
    const float exponent = 1.6f;
    const double excess = static_cast<double>(exponent) - 1.6;
    auto bitsOf = [](float v) { uint32_t u; std::memcpy(&u, &v, 4); return u; };
    auto fromBits = [](uint32_t u) { float v; std::memcpy(&v, &u, 4); return v; };
    const uint32_t first = bitsOf(1.0f / 255.0f), last = bitsOf(1.0f);  // 1/255 rounds up to its float
    // The AVX2 build and the best AVX-512 build that runs: the others share the routine with it.
    std::vector<const VectorBuild*> fused;
    for (const VectorBuild& b : mathBuilds())
        if (!followsTheCFunctions(b) && zp_vector_test::processorRunsCode(b)) fused.push_back(&b);
    if (fused.empty()) GTEST_SKIP() << "no fused build runs on this processor";
    if (fused.size() > 2) fused.erase(fused.begin() + 1, fused.end() - 1);

    const size_t chunk = 1 << 20;
    std::vector<float> x(chunk), y(chunk, exponent), got(chunk), other(chunk), error(chunk);
    int64_t within4 = 0, count = 0;
    float worst = 0.0f;
    for (uint64_t start = first; start <= last; start += chunk) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, last + 1 - start));
        for (size_t i = 0; i < chunk; ++i) x[i] = fromBits(static_cast<uint32_t>(std::min<uint64_t>(start + i, last)));
        fused[0]->probe().math(ProbeMath::Pow, static_cast<int>(chunk), x.data(), y.data(), nullptr, got.data());
        for (size_t k = 1; k < fused.size(); ++k) {
            fused[k]->probe().math(ProbeMath::Pow, static_cast<int>(chunk), x.data(), y.data(), nullptr, other.data());
            ASSERT_EQ(std::memcmp(other.data(), got.data(), 4 * chunk), 0) << fused[k]->name << " and " << fused[0]->name;
        }
        for (size_t i = 0; i < n; ++i) {
            const double xd = x[i], g = got[i];
            const double x2 = xd * xd, x4 = x2 * x2, x8 = x4 * x4, g2 = g * g;
            const double q = (g2 * g2 * g - x8) / x8;  // (1 + δ)^5 − 1
            // ln x to 0.002, from the exponent and 2 atanh((m − 1)/(m + 1)) for the mantissa in
            // [1, 2): far closer than the correction needs.
            const uint32_t u = bitsOf(x[i]);
            const float m = fromBits((u & 0x007FFFFFu) | 0x3F800000u);
            const float s = (m - 1.0f) / (m + 1.0f);
            const float lnx = static_cast<float>(static_cast<int32_t>(u >> 23) - 127) * 0.6931472f +
                              2.0f * s * (1.0f + s * s * (1.0f / 3.0f));
            const double delta = q * (0.2 - 0.08 * q) - excess * static_cast<double>(lnx);
            // In ulps of the exact value: 2^23 over the power of two of its float's binade.
            const float exact = static_cast<float>(g - g * delta);
            const float inverseBinade = fromBits((254u << 23) - (bitsOf(exact) & 0x7F800000u));
            error[i] = static_cast<float>(std::fabs(g * delta)) * (inverseBinade * 0x1p23f);
        }
        for (size_t i = 0; i < n; ++i) {
            worst = std::max(worst, error[i]);
            within4 += error[i] <= 4.0f;
        }
        count += static_cast<int64_t>(n);
    }
    const double share = static_cast<double>(within4) / static_cast<double>(count);
    RecordProperty("worst ulp", std::to_string(worst));
    RecordProperty("within 4 ulp", std::to_string(share));
    EXPECT_LE(worst, 16.0f);
    EXPECT_GT(share, 0.99);
}

// The builds that share their routines give the same bits: the unfused ones (the same steps,
// each rounded, in any instruction set) and the fused ones.
TEST(VectorMath, BuildsWithTheSameRoutinesGiveTheSameBits) {
    for (bool fused : {false, true}) {
        const VectorBuild* first = nullptr;
        std::vector<std::vector<float>> expected(std::size(kAccuracy));
        for (const VectorBuild& b : mathBuilds()) {
            if (followsTheCFunctions(b) == fused || !zp_vector_test::processorRunsCode(b)) continue;
            for (size_t k = 0; k < std::size(kAccuracy); ++k) {
                const AccuracyCase& c = kAccuracy[k];
                if (c.beyondNormal && fused) continue;
                const std::vector<float> x = sweep(c.lo, c.hi, 32 * 64, c.geometric);
                const std::vector<float> y(c.op == ProbeMath::Pow ? x.size() : 0, c.exponent);
                const std::vector<float> got = evaluate(b.probe(), c.op, x, y);
                if (!first)
                    expected[k] = got;
                else
                    EXPECT_EQ(std::memcmp(got.data(), expected[k].data(), 4 * got.size()), 0)
                        << b.name << " and " << first->name << ": " << c.what;
            }
            if (!first) first = &b;
        }
    }
}

// Where the C function's result is special (0, ±∞, NaN or ±1), the unfused builds' routines give
// it exactly, sign included; elsewhere within a few ulps. The bases and arguments are the special
// values (zeros, negatives, infinities, NaN, subnormals) next to ordinary ones, and the exponents
// those the kernel uses (1 for lanes outside a power's mask), mixed in one batch.
TEST(VectorMath, SpecialValuesAreTheCFunctions) {
    const float sub = 1e-40f;
    const std::vector<float> args = {0.0f,  -0.0f, 1.0f,  -1.0f,     0.5f,      -0.5f,     2.0f,  -2.0f,
                                     sub,   -sub,  INFINITY, -INFINITY, NAN,    -NAN,      88.0f, 89.0f,
                                     -87.5f, -104.0f, -110.0f, 1e30f, -1e30f, 3.0e38f, 1e-30f, 0.9999f};
    const float exponents[] = {0.3f, 0.12f, 1.6f, 1.7f, 4.5f, 300.0f, 1228.0f, 1.0f, 2.0f, 3.0f, -1.0f, 0.0f};
    auto check = [](const VectorBuild& b, const char* what, float in, float in2, float got, float want) {
        const bool special = want == 0.0f || std::isinf(want) || std::isnan(want) || std::fabs(want) == 1.0f;
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << b.name << " " << what << "(" << in << ", " << in2 << ") = " << got;
        } else if (special) {
            EXPECT_EQ(std::memcmp(&got, &want, 4), 0) << b.name << " " << what << "(" << in << ", " << in2 << ") = " << got
                                                     << ", not " << want;
        } else {
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << b.name << " " << what << "(" << in << ", " << in2 << ")";
            EXPECT_LE(ulpError(got, want), 4.0) << b.name << " " << what << "(" << in << ", " << in2 << ") = " << got
                                                << ", not " << want;
        }
    };
    for (const VectorBuild& b : mathBuilds()) {
        if (!followsTheCFunctions(b) || !zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        std::vector<float> x = args;
        x.resize((x.size() + p.width - 1) / p.width * p.width, 0.25f);
        const std::vector<float> e = evaluate(p, ProbeMath::Exp, x, {});
        const std::vector<float> l = evaluate(p, ProbeMath::Log, x, {});
        for (size_t i = 0; i < x.size(); ++i) {
            check(b, "exp", x[i], 0.0f, e[i], ::expf(x[i]));
            check(b, "log", x[i], 0.0f, l[i], ::logf(x[i]));
        }
        for (float exponent : exponents) {
            const std::vector<float> y(x.size(), exponent);
            const std::vector<float> r = evaluate(p, ProbeMath::Pow, x, y);
            for (size_t i = 0; i < x.size(); ++i) check(b, "pow", x[i], exponent, r[i], ::powf(x[i], exponent));
        }
        // Special exponents over ordinary and special bases.
        for (float exponent : {INFINITY, -INFINITY, NAN, -0.0f}) {
            const std::vector<float> y(x.size(), exponent);
            const std::vector<float> r = evaluate(p, ProbeMath::Pow, x, y);
            for (size_t i = 0; i < x.size(); ++i) check(b, "pow", x[i], exponent, r[i], ::powf(x[i], exponent));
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
    for (const VectorBuild& b : mathBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        for (const Case& c : cases) {
            std::vector<float> x(p.width, c.x), out(p.width);
            p.math(c.op, p.width, x.data(), nullptr, nullptr, out.data());
            for (float v : out) {
                if (std::isnan(c.want))
                    EXPECT_TRUE(std::isnan(v)) << b.name << " of " << c.x;
                else
                    EXPECT_EQ(v, c.want) << b.name << " of " << c.x;
            }
        }
    }
}

// In the fused builds a half with a base that is negative, −0, infinite or NaN goes whole to powf;
// the other half keeps the in-place values; a +0 base gives 0 in place.
TEST(VectorMath, PowerRuleIsDecidedPerHalf) {
    for (const VectorBuild& b : mathBuilds()) {
        if (followsTheCFunctions(b) || !zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        const int w = p.width, half = w / 2;
        std::vector<float> x(w), y(w, 0.12f), inPlace(w), mixed(w);
        for (int i = 0; i < w; ++i) x[i] = 0.013f + 0.031f * static_cast<float>(i);
        x[3] = 0.0f;
        p.math(ProbeMath::Pow, w, x.data(), y.data(), nullptr, inPlace.data());
        EXPECT_EQ(inPlace[3], 0.0f) << b.name;
        for (float odd : {-0.5f, -0.0f, INFINITY, NAN}) {
            std::vector<float> xm = x;
            xm[half + 1] = odd;
            p.math(ProbeMath::Pow, w, xm.data(), y.data(), nullptr, mixed.data());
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
    for (const VectorBuild& b : mathBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        const int w = p.width, half = w / 2;
        std::vector<float> x(w), y(w, 0.12f), clean(w), got(w);
        std::vector<int32_t> active(w, 1);
        active[1] = active[half + 2] = 0;
        for (int i = 0; i < w; ++i) x[i] = 0.013f + 0.031f * static_cast<float>(i);
        p.math(ProbeMath::Pow, w, x.data(), y.data(), active.data(), clean.data());
        for (float odd : {-0.5f, -0.0f, INFINITY, NAN}) {
            std::vector<float> xm = x, ym = y;
            xm[1] = xm[half + 2] = odd;
            ym[1] = NAN;
            ym[half + 2] = -3.0f;
            p.math(ProbeMath::Pow, w, xm.data(), ym.data(), active.data(), got.data());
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
        if (!zp_vector_test::processorRunsCode(b)) continue;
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

// Corner values are 2 × float(h >> 1) in every build, also where a build converts h with its
// lowest bit cleared instead: round-half-even cases at every exponent, both parities of the low
// bit, the ends of the range, and a spread of other words.
TEST(VectorMath, NoiseCornerValuesAreTwiceTheHalvedHashConverted) {
    std::vector<uint32_t> words = {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFEu,
                                   0xFFFFFFFFu};
    for (int e = 24; e <= 31; ++e) {
        const uint32_t unit = 1u << (e - 23);  // the float spacing of words with top bit e
        for (uint32_t m : {0u, 1u, 2u, 0x2AAAAAu, 0x7FFFFEu, 0x7FFFFFu}) {
            const uint32_t base = (1u << e) | (m << (e - 23));
            for (uint32_t step : {unit / 2 - 2, unit / 2, unit / 2 + 2})
                for (uint32_t low : {0u, 1u}) words.push_back(base + step + low);
        }
    }
    uint32_t x = 0x9E3779B9u;
    for (int i = 0; i < (1 << 20); ++i) words.push_back(x = x * 1664525u + 1013904223u);

    for (const VectorBuild& b : vectorBuilds()) {
        if (!zp_vector_test::processorRunsCode(b)) continue;
        const VectorProbe& p = b.probe();
        const size_t w = static_cast<size_t>(p.width);
        std::vector<uint32_t> batch(w);
        std::vector<float> got(w);
        int failures = 0;
        for (size_t at = 0; at < words.size() && failures < 10; at += w) {
            for (size_t i = 0; i < w; ++i) batch[i] = words[(at + i) % words.size()];
            p.noiseCorners(batch.data(), got.data());
            for (size_t i = 0; i < w; ++i) {
                const float expected = 2.0f * static_cast<float>(static_cast<int32_t>(batch[i] >> 1));
                if (got[i] != expected) {
                    ADD_FAILURE() << b.name << ": hash " << std::hex << batch[i] << " gives " << got[i] << ", not "
                                  << expected;
                    ++failures;
                }
            }
        }
    }
}

}  // namespace
