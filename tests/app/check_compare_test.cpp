/*
 * Tests the still comparison and the check's pass rule. compareStills counts pixels whose colour
 * bytes differ and finds the largest byte difference. measureStills compares three stills with the
 * scene's own. checkPasses turns the measurements into a verdict. The table's cases sit exactly on
 * each threshold, using a scattered opaque still with chosen pixels changed in green.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "app/check_compare.h"

namespace {

constexpr size_t kPixels = size_t{kCheckWidth} * kCheckHeight;  // 230400

// A still with varied colours and an opaque alpha.
std::vector<uint32_t> patternStill() {
    std::vector<uint32_t> still(kPixels);
    // Multiplying the index by an odd constant scatters the colours, so neighbouring pixels
    // differ. Alpha is forced to 0xFF.
    for (size_t i = 0; i < kPixels; ++i) still[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) & 0x00FFFFFFu);
    return still;
}

// Changes `count` pixels spread over the still by +delta in their green byte (wrapping below 256).
std::vector<uint32_t> withChangedPixels(std::vector<uint32_t> still, size_t count, uint32_t delta) {
    for (size_t k = 0; k < count; ++k) {
        // Changed pixels are spaced kPixels / count apart; count 229 gives a stride of 1006, so no
        // pixel is changed twice. A count of 0 skips the loop, so that division never runs.
        uint32_t& pixel = still[k * (kPixels / count)];
        const uint32_t green = (pixel >> 8) & 0xFFu;
        // Near the top of the range, adding would pass 255, so the delta is subtracted instead.
        // Either way the green byte differs by exactly delta.
        const uint32_t changed = green + delta <= 255 ? green + delta : green - delta;
        pixel = (pixel & ~0x0000FF00u) | (changed << 8);
    }
    return still;
}

TEST(CompareStills, CountsColourDifferencesAndIgnoresAlpha) {
    const std::vector<uint32_t> a = {0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0x00FFFFFFu};
    const std::vector<uint32_t> b = {0xFF102030u, 0x00102030u, 0xFF0F2031u, 0xFF10202Eu, 0xFF000000u};
    const StillDifference difference = compareStills(a, b);
    // Pixel 1 differs only in alpha and is not counted. Pixel 2 differs by 1 in red and in blue,
    // and pixel 3 by 2 in blue. Pixel 4 is white against black, which gives 255.
    EXPECT_EQ(difference.pixels, 3);
    EXPECT_EQ(difference.largestByteDifference, 255);

    const StillDifference small = compareStills({a.begin(), a.end() - 1}, {b.begin(), b.end() - 1});
    EXPECT_EQ(small.pixels, 2);
    EXPECT_EQ(small.largestByteDifference, 2);  // 0x30 against 0x2E in blue

    EXPECT_EQ(compareStills(a, a).largestByteDifference, 0);
}

TEST(CompareStills, RefusesStillsOfDifferentSizes) {
    EXPECT_THROW(compareStills(std::vector<uint32_t>(4), std::vector<uint32_t>(5)), std::invalid_argument);
}

struct StillCase {
    const char* what;
    size_t passedChanged;
    uint32_t passedDelta;
    size_t againChanged;
    size_t flownChanged;
    bool pass;
};

class CheckVerdictFromStills : public testing::TestWithParam<StillCase> {};

TEST_P(CheckVerdictFromStills, AtTheThresholds) {
    const StillCase& c = GetParam();
    const std::vector<uint32_t> own = patternStill();
    const CheckMeasurements measured =
        measureStills(0.0f, own, withChangedPixels(own, c.passedChanged, c.passedDelta),
                      withChangedPixels(own, c.flownChanged, 40), withChangedPixels(own, c.againChanged, 1));
    EXPECT_EQ(measured.pixelCount, 230400);
    EXPECT_EQ(measured.passedPixels, static_cast<int64_t>(c.passedChanged));
    // With no changed pixels, the largest difference is 0 whatever passedDelta is.
    EXPECT_EQ(measured.passedLargestByteDifference, c.passedChanged ? static_cast<int32_t>(c.passedDelta) : 0);
    EXPECT_EQ(measured.againPixels, static_cast<int64_t>(c.againChanged));
    EXPECT_EQ(measured.flownPixels, static_cast<int64_t>(c.flownChanged));
    EXPECT_EQ(checkPasses(measured), c.pass) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckVerdictFromStills,
    testing::Values(StillCase{"all within limits", 229, 2, 0, 115201, true},
                    StillCase{"identical passed still", 0, 0, 0, 230400, true},
                    StillCase{"230 pixels passed back differ", 230, 2, 0, 115201, false},
                    StillCase{"a byte differs by 3", 1, 3, 0, 115201, false},
                    StillCase{"one pixel differs after the override", 0, 0, 1, 115201, false},
                    StillCase{"only half the flown pixels differ", 0, 0, 0, 115200, false}),
    [](const testing::TestParamInfo<StillCase>& info) { return "case" + std::to_string(info.index); });

TEST(CheckVerdict, PoseDifferenceMustStayBelowOneHundredThousandth) {
    // Every pixel count here is within its limit, with 200000 of 230400 flown pixels differing, so
    // only the pose decides the results below.
    CheckMeasurements measured{0.0f, 0, 0, 0, 200000, 230400};
    EXPECT_TRUE(checkPasses(measured));
    // Just below 1e-5 passes and 1e-5 fails, so the bound is strict. NaN must fail because every
    // comparison with it is false.
    measured.poseDifference = std::nextafter(1e-5f, 0.0f);
    EXPECT_TRUE(checkPasses(measured));
    measured.poseDifference = 1e-5f;
    EXPECT_FALSE(checkPasses(measured));
    measured.poseDifference = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(checkPasses(measured));
}

}  // namespace
