/*
 * Checks the heads-up display text. hudLabel joins an instruction-set name and a worker count.
 * buildHudText turns HudInputs into a title, a body and a notice with an opacity. The title is the
 * rate line unchanged. The body gives the render size, a scale or lock note and the label. The
 * notice tables fix which message wins: the help line fades out after 10 s, the fly-camera hints
 * replace it, and a recent status message overrides both.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/hud_text.h"

namespace {

// The separator throughout is two spaces, a middle dot and two spaces.
const std::wstring kLabel = L"AVX2  \u00B7  16 threads";
const std::wstring kHelpLine =
    L"Hold the right mouse button to fly: the mouse looks, W A S D move  \u00B7  F full resolution  \u00B7  "
    L"F12 screenshot  \u00B7  Esc closes";
const std::wstring kFlyModeHint =
    L"Mouse looks  \u00B7  W A S D move  \u00B7  Q E down and up  \u00B7  Shift faster, Ctrl slower";
const std::wstring kFreeCameraHint =
    L"Hold the right mouse button to fly  \u00B7  R returns to the flight path  \u00B7  F full resolution  "
    L"\u00B7  F12 screenshot";
const std::wstring kStatus = L"Screenshot saved: a.png, in Pictures\\Screenshots";

TEST(HudLabel, NamesTheInstructionSetAndWorkers) {
    EXPECT_EQ(hudLabel("AVX2", 16), kLabel);
    // The count is not made singular: 1 gives "1 threads".
    EXPECT_EQ(hudLabel("AVX-512 (Ice Lake)", 1), L"AVX-512 (Ice Lake)  \u00B7  1 threads");
}

struct BodyCase {
    int32_t width, height;
    double windowPixels;
    bool locked;
    // Expected body text up to the separator; the test appends the separator and the label.
    const wchar_t* start;  // the body before the separator and the label
};

class HudBody : public testing::TestWithParam<BodyCase> {};

TEST_P(HudBody, SizeScaleAndLabel) {
    const BodyCase& c = GetParam();
    HudInputs in;
    in.rateLine = L"59.9 fps     412 Mpx/s";
    in.width = c.width;
    in.height = c.height;
    in.windowPixels = c.windowPixels;
    in.locked = c.locked;
    in.label = kLabel;
    in.sceneSeconds = 30.0;
    const HudText hud = buildHudText(in);
    EXPECT_EQ(hud.title, L"59.9 fps     412 Mpx/s");
    EXPECT_EQ(hud.body, std::wstring(c.start) + L"  \u00B7  " + kLabel);
}

// These cases fit a percentage of √(width·height / windowPixels), rounded. For example, 1280·720 /
// (2560·1440) = 0.25 gives 50%, and 851·479 / (1001·601) ≈ 0.678 gives 82%. A result of 100% shows
// no note, and so does a windowPixels of 0. Locked adds "full resolution, locked".
INSTANTIATE_TEST_SUITE_P(
    Table, HudBody,
    testing::Values(BodyCase{1280, 720, 2560.0 * 1440.0, false, L"1280 \u00D7 720 (50% scale)"},
                    BodyCase{2560, 1440, 2560.0 * 1440.0, true, L"2560 \u00D7 1440 (full resolution, locked)"},
                    BodyCase{2560, 1440, 2560.0 * 1440.0, false, L"2560 \u00D7 1440"},
                    BodyCase{996, 996, 1000.0 * 1000.0, false, L"996 \u00D7 996"},  // 99.6 rounds to 100
                    BodyCase{851, 479, 1001.0 * 601.0, false, L"851 \u00D7 479 (82% scale)"},
                    BodyCase{1, 1, 1.0 * 1.0, false, L"1 \u00D7 1"},
                    BodyCase{640, 360, 0.0, false, L"640 \u00D7 360"}));  // no window size: no percentage

struct NoticeCase {
    const char* what;
    bool flyCameraActive, flyMode;
    double sceneSeconds;
    std::wstring status;
    // Judging by the cases, an age: the status shows while this is below 3.0.
    double statusSeconds;
    std::wstring notice;
    float opacity;
};

class HudNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(HudNotice, LaterRulesWin) {
    const NoticeCase& c = GetParam();
    HudInputs in;
    in.width = in.height = 100;
    in.windowPixels = 1.0e4;
    in.label = kLabel;
    in.flyCameraActive = c.flyCameraActive;
    in.flyMode = c.flyMode;
    in.sceneSeconds = c.sceneSeconds;
    in.status = c.status;
    in.statusSeconds = c.statusSeconds;
    const HudText hud = buildHudText(in);
    EXPECT_EQ(hud.notice, c.notice) << c.what;
    EXPECT_FLOAT_EQ(hud.noticeOpacity, c.opacity) << c.what;
}

// The help line is opaque until 10 s, half faded at 10.75 s and gone at 11.5 s, a linear fade over
// 1.5 s. A fly-camera hint needs flyCameraActive: with flyMode it is the fly hint, and without it
// the free-camera hint, which does not fade. flyMode alone still shows help. A status with
// statusSeconds 2.9 wins, but at 3.0 it gives way to whatever would show without it.
INSTANTIATE_TEST_SUITE_P(
    Table, HudNotice,
    testing::Values(NoticeCase{"help at start", false, false, 0.0, L"", 0.0, kHelpLine, 1.0f},
                    NoticeCase{"help opaque at 10 s", false, false, 10.0, L"", 0.0, kHelpLine, 1.0f},
                    NoticeCase{"help half faded", false, false, 10.75, L"", 0.0, kHelpLine, 0.5f},
                    NoticeCase{"help gone", false, false, 11.5, L"", 0.0, L"", 1.0f},
                    NoticeCase{"fly mode", true, true, 5.0, L"", 0.0, kFlyModeHint, 1.0f},
                    NoticeCase{"free camera", true, false, 5.0, L"", 0.0, kFreeCameraHint, 1.0f},
                    NoticeCase{"free camera later", true, false, 60.0, L"", 0.0, kFreeCameraHint, 1.0f},
                    NoticeCase{"after R, help back", false, true, 8.0, L"", 0.0, kHelpLine, 1.0f},
                    NoticeCase{"status hides help", false, false, 4.9, kStatus, 2.9, kStatus, 1.0f},
                    NoticeCase{"status over fading help", false, false, 11.0, kStatus, 0.0, kStatus, 1.0f},
                    NoticeCase{"help after status", false, false, 5.0, kStatus, 3.0, kHelpLine, 1.0f},
                    NoticeCase{"status over flight hint", true, true, 40.0, kStatus, 1.0, kStatus, 1.0f},
                    NoticeCase{"old status", false, false, 40.0, kStatus, 3.0, L"", 1.0f}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
