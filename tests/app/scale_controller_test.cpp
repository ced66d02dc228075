/*
 * Drives ScaleController through update(now, pixels, busy seconds, window pixels) and checks its
 * public fields: a smoothed cost per pixel, the ideal scale that cost implies for a 1/30 s frame,
 * and the chosen scale. These tables show the chosen scale moving among the steps 0.4, 0.5, 0.6,
 * 0.7, 0.85 and 1.0. Tests set fields directly to skip warm-up, and they treat -1 in upSince and
 * -1e9 in lastChange as "none".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "app/scale_controller.h"

namespace {

constexpr double kWindowPixels = 1.0e6;

// Feeds a whole-window frame whose cost makes the ideal scale `ideal`.
void feed(ScaleController& controller, double now, double ideal) {
    // Busy time is (1/30)/ideal², so the controller's ideal is the square root of the 1/30 s
    // budget over cost per pixel times window pixels; an ideal of 0.5 means 4/30 s.
    controller.update(now, kWindowPixels, (1.0 / 30.0) / (ideal * ideal), kWindowPixels);
}

// As feed, but drops the smoothed history so the controller acts on exactly this ideal.
void feedExact(ScaleController& controller, double now, double ideal) {
    // With the smoothed cost at zero, the next usable frame is taken as it is; the warm-up test
    // shows this when its third frame yields exactly 0.5.
    controller.secondsPerPixel = 0.0;
    feed(controller, now, ideal);
}

// A controller past its warm-up and first choice, at `scale`, with no change for a long time.
ScaleController settledAt(float scale) {
    ScaleController controller;
    controller.scale = scale;
    controller.chosen = true;
    // Two samples are already counted, so the next usable frame is the first one past the two that
    // are ignored.
    controller.samples = 2;
    controller.startTime = 0.0;
    controller.lastTime = 99.0;
    return controller;
}

TEST(ScaleController, StartsAtHalfScaleUnlocked) {
    const ScaleController controller;
    EXPECT_EQ(controller.scale, 0.5f);
    EXPECT_FALSE(controller.locked);
    EXPECT_EQ(controller.renderScale(), 0.5f);
}

TEST(ScaleController, IgnoresTheFirstTwoUsableFrames) {
    ScaleController controller;
    controller.update(10.0, 0.0, 0.0, kWindowPixels);  // unusable: does not count
    feed(controller, 10.1, 0.5);
    feed(controller, 10.2, 0.5);
    EXPECT_EQ(controller.secondsPerPixel, 0.0);
    EXPECT_EQ(controller.ideal, 0.0f);
    feed(controller, 10.3, 0.5);
    EXPECT_EQ(controller.samples, 3);
    EXPECT_EQ(controller.startTime, 10.0);
    EXPECT_FLOAT_EQ(controller.ideal, 0.5f);
}

TEST(ScaleController, IdealFromTheFrameCost) {
    // A whole-window frame of 1/30 s fits exactly; one of 4/30 s fits at half the width and height.
    for (const auto& [busy, expected] : {std::pair{1.0 / 30.0, 1.0f}, std::pair{4.0 / 30.0, 0.5f}}) {
        ScaleController controller = settledAt(0.5f);
        controller.update(100.0, kWindowPixels, busy, kWindowPixels);
        EXPECT_FLOAT_EQ(controller.ideal, expected);
    }
}

TEST(ScaleController, SmoothsWithAQuarterSecondTimeConstant) {
    ScaleController controller = settledAt(0.5f);
    controller.update(100.0, 1000.0, 1.0e-3, kWindowPixels);  // 1e-6 s per pixel
    controller.update(100.25, 1000.0, 3.0e-3, kWindowPixels);  // 3e-6 s per pixel
    // A quarter-second gap is one time constant, so the new cost weighs 1 − e⁻¹, about 0.632: 1e-6
    // + 0.632 × 2e-6 is about 2.26e-6 s per pixel.
    EXPECT_DOUBLE_EQ(controller.secondsPerPixel, 1.0e-6 + (1.0 - std::exp(-1.0)) * 2.0e-6);
}

TEST(ScaleController, UnusableMeasurementsOnlyAdvanceTheClock) {
    const std::vector<std::vector<double>> cases = {
        {0.0, 0.01, kWindowPixels}, {1000.0, 0.0, kWindowPixels}, {1000.0, 0.01, 0.0}, {-5.0, -1.0, -1.0}};
    for (const auto& c : cases) {
        ScaleController controller = settledAt(0.7f);
        feed(controller, 100.0, 0.9);
        const ScaleController before = controller;
        controller.update(100.5, c[0], c[1], c[2]);
        EXPECT_EQ(controller.lastTime, 100.5);
        EXPECT_EQ(controller.samples, before.samples);
        EXPECT_EQ(controller.secondsPerPixel, before.secondsPerPixel);
        EXPECT_EQ(controller.ideal, before.ideal);
        EXPECT_EQ(controller.scale, before.scale);
        EXPECT_EQ(controller.upSince, before.upSince);
    }
}

struct FirstChoiceCase {
    double ideal;
    float chosen;
};

class ScaleFirstChoice : public testing::TestWithParam<FirstChoiceCase> {};

TEST_P(ScaleFirstChoice, ComesHalfASecondAfterTheFirstUpdate) {
    const FirstChoiceCase& c = GetParam();
    ScaleController controller;
    // 100.45 is 0.45 s after the first update, short of the half second, so the scale is still the
    // starting 0.5.
    for (const double now : {100.0, 100.1, 100.2, 100.45}) feed(controller, now, c.ideal);
    EXPECT_FALSE(controller.chosen);
    EXPECT_EQ(controller.scale, 0.5f);
    feed(controller, 100.5, c.ideal);
    EXPECT_TRUE(controller.chosen);
    EXPECT_EQ(controller.scale, c.chosen);
    EXPECT_EQ(controller.lastChange, c.chosen == 0.5f ? -1000000000.0 : 100.5);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleFirstChoice,
                         testing::Values(FirstChoiceCase{1.0, 1.0f}, FirstChoiceCase{0.5, 0.5f},
                                         FirstChoiceCase{0.849999, 0.85f},  // within the pick margin
                                         FirstChoiceCase{0.84, 0.7f}, FirstChoiceCase{0.3, 0.4f},
                                         FirstChoiceCase{2.5, 1.0f}));

struct StepDownCase {
    float from;
    double ideal;
    float to;
};

class ScaleStepDown : public testing::TestWithParam<StepDownCase> {};

TEST_P(ScaleStepDown, GoesStraightToTheFittingStep) {
    const StepDownCase& c = GetParam();
    ScaleController controller = settledAt(c.from);
    feedExact(controller, 100.0, c.ideal);
    EXPECT_EQ(controller.scale, c.to);
    EXPECT_EQ(controller.lastChange, c.to == c.from ? -1000000000.0 : 100.0);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleStepDown,
                         testing::Values(StepDownCase{1.0f, 0.92, 1.0f},  // 1.0 is not above 0.92 × 1.1
                                         StepDownCase{1.0f, 0.9, 0.85f},  // 1.0 is above 0.99
                                         StepDownCase{1.0f, 0.6, 0.6f},   // three steps in one change
                                         StepDownCase{1.0f, 0.1, 0.4f},   // never below the lowest step
                                         StepDownCase{0.5f, 0.45, 0.4f}, StepDownCase{0.4f, 0.1, 0.4f}));

TEST(ScaleController, HoldsHalfASecondAfterAChange) {
    ScaleController controller = settledAt(1.0f);
    controller.lastChange = 100.0;
    feedExact(controller, 100.49, 0.6);
    EXPECT_EQ(controller.scale, 1.0f);
    feedExact(controller, 100.5, 0.6);
    EXPECT_EQ(controller.scale, 0.6f);
}

TEST(ScaleController, StepsUpOneStepAtATime) {
    ScaleController controller = settledAt(0.5f);
    std::vector<std::pair<double, float>> changes;
    for (int i = 0; i <= 40; ++i) {  // a steady ideal of 0.9 for 10 s, four updates a second
        const double now = 100.0 + 0.25 * i;
        const float before = controller.scale;
        feed(controller, now, 0.9);
        if (controller.scale != before) changes.emplace_back(now, controller.scale);
    }
    // 1 s of the up condition, then 0.5 s hold and 1 s more per step; 1.0 is above 0.9.
    const std::vector<std::pair<double, float>> expected = {{101.0, 0.6f}, {102.5, 0.7f}, {104.0, 0.85f}};
    EXPECT_EQ(changes, expected);
}

TEST(ScaleController, AnUpdateWithoutTheUpConditionRestartsTheWait) {
    ScaleController controller = settledAt(0.5f);
    feedExact(controller, 100.0, 0.9);
    feedExact(controller, 100.5, 0.52);  // not above 0.55: the wait starts over
    // The 0.9 at 100.75 starts a new wait, so the step comes at 101.75, a full second later, and
    // not at 101.5.
    EXPECT_EQ(controller.upSince, -1.0);
    feedExact(controller, 100.75, 0.9);
    feedExact(controller, 101.5, 0.9);
    EXPECT_EQ(controller.scale, 0.5f);
    feedExact(controller, 101.75, 0.9);
    EXPECT_EQ(controller.scale, 0.6f);
}

TEST(ScaleController, LockedMeasuresButKeepsTheScale) {
    ScaleController controller = settledAt(0.5f);
    controller.toggleLock();
    EXPECT_TRUE(controller.locked);
    EXPECT_EQ(controller.renderScale(), 1.0f);
    // Ideals of 1.0 and 0.2 alternate a second apart; while locked only the measurement follows
    // them, ending on 0.2 at i = 19.
    for (int i = 0; i < 20; ++i) feedExact(controller, 100.0 + i, i % 2 ? 0.2 : 1.0);
    EXPECT_EQ(controller.scale, 0.5f);
    EXPECT_FLOAT_EQ(controller.ideal, 0.2f);  // measurements go on
    EXPECT_EQ(controller.lastChange, -1000000000.0);
}

TEST(ScaleController, LockBeforeTheFirstChoiceDefersIt) {
    ScaleController controller;
    controller.toggleLock();
    // 100.6 is past the half second that would trigger the first choice, but the lock holds the
    // choice back until the first update after unlocking.
    for (const double now : {100.0, 100.1, 100.2, 100.6}) feed(controller, now, 0.7);
    EXPECT_FALSE(controller.chosen);
    controller.toggleLock();
    feed(controller, 100.7, 0.7);
    EXPECT_TRUE(controller.chosen);
    EXPECT_EQ(controller.scale, 0.7f);
}

TEST(ScaleController, UnlockingSetsFullScaleAndKeepsTheHoldTimer) {
    ScaleController controller = settledAt(0.7f);
    controller.lastChange = 100.0;
    controller.upSince = 99.5;
    controller.toggleLock();
    // The second toggle unlocks, which sets scale to 1.0 but leaves lastChange and upSince, so the
    // hold from 100.0 still runs.
    controller.toggleLock();
    EXPECT_FALSE(controller.locked);
    EXPECT_EQ(controller.scale, 1.0f);
    EXPECT_EQ(controller.lastChange, 100.0);
    EXPECT_EQ(controller.upSince, 99.5);
    // A machine too slow for full scale steps down once the hold is over.
    feedExact(controller, 100.3, 0.6);
    EXPECT_EQ(controller.scale, 1.0f);
    feedExact(controller, 100.5, 0.6);
    EXPECT_EQ(controller.scale, 0.6f);
}

}  // namespace
