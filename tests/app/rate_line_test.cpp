/*
 * Checks formatRateLine and RateMeter. formatRateLine prints frames per second and megapixels per
 * second, with one decimal below 100 and none from 100 up. RateMeter counts frames, pixels and
 * busy time, and rewrites its line when 0.5 s have passed since start.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/rate_line.h"

namespace {

struct RateCase {
    double fps, mpx;
    const wchar_t* line;
};

class RateLineFormat : public testing::TestWithParam<RateCase> {};

TEST_P(RateLineFormat, OneDecimalBelowAHundred) {
    EXPECT_EQ(formatRateLine(GetParam().fps, GetParam().mpx), GetParam().line);
}

// The decimal is chosen from the value before rounding: 99.97 is below 100, so it prints as 100.0.
INSTANTIATE_TEST_SUITE_P(Table, RateLineFormat,
                         testing::Values(RateCase{59.94, 412.3, L"59.9 fps     412 Mpx/s"},
                                         RateCase{240.0, 95.04, L"240 fps     95.0 Mpx/s"},
                                         RateCase{99.97, 99.97, L"100.0 fps     100.0 Mpx/s"},  // below 100
                                         RateCase{100.0, 100.0, L"100 fps     100 Mpx/s"},
                                         RateCase{0.0, 0.0, L"0.0 fps     0.0 Mpx/s"}));

// Frames before start + 0.5 only add to the counts, so 10.49 keeps the pending dashes, which equal
// kRateLinePending.
TEST(RateMeter, ShowsDashesUntilTheFirstIntervalCloses) {
    RateMeter meter;
    meter.start = 10.0;
    EXPECT_EQ(meter.line, L"\u2014 fps     \u2014 Mpx/s");
    for (const double now : {10.1, 10.2, 10.3, 10.4, 10.49}) meter.addFrame(now, 1.0e6, 0.01);
    EXPECT_EQ(meter.line, kRateLinePending);
    EXPECT_EQ(meter.frames, 5);
}

// 5 frames over 0.5 s of wall time give 10.0 fps, and 5e6 pixels over 0.05 busy seconds give 100
// Mpx/s. Closing the interval moves start to the closing time and zeroes the counts.
TEST(RateMeter, ClosesTheIntervalWithFramesPerWallSecondAndPixelsPerBusySecond) {
    RateMeter meter;
    meter.start = 10.0;
    for (const double now : {10.1, 10.2, 10.3, 10.4}) meter.addFrame(now, 1.0e6, 0.01);
    meter.addFrame(10.5, 1.0e6, 0.01);  // 5 frames in 0.5 s; 5 Mpx in 0.05 busy s
    EXPECT_EQ(meter.line, L"10.0 fps     100 Mpx/s");
    EXPECT_EQ(meter.start, 10.5);
    EXPECT_EQ(meter.frames, 0);
    EXPECT_EQ(meter.pixels, 0.0);
    EXPECT_EQ(meter.busySeconds, 0.0);

    meter.addFrame(11.25, 2.0e6, 0.0);  // no busy time: throughput 0
    // 1 frame over 0.75 s is 1.33 fps, shown as 1.3. Zero busy time shows a throughput of 0.0.
    EXPECT_EQ(meter.line, L"1.3 fps     0.0 Mpx/s");
}

}  // namespace
