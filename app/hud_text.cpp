/*
 * Builds the HUD's texts. The title is the rate line. The body gives the render size, with its
 * scale or lock state, followed by the label. chooseNotice picks the notice and sets its opacity.
 * hudLabel composes the label once from the instruction set name and the thread count.
 */
#include "app/hud_text.h"

#include <algorithm>
#include <cmath>

#include "app/widen_bytes.h"

namespace {

constexpr wchar_t kSeparator[] = L"  \u00B7  ";
constexpr wchar_t kHelpLine[] =
    L"Hold the right mouse button to fly: the mouse looks, W A S D move  \u00B7  F full resolution  \u00B7  "
    L"F12 screenshot  \u00B7  Esc closes";
constexpr wchar_t kFlyModeHint[] =
    L"Mouse looks  \u00B7  W A S D move  \u00B7  Q E down and up  \u00B7  Shift faster, Ctrl slower";
constexpr wchar_t kFreeCameraHint[] =
    L"Hold the right mouse button to fly  \u00B7  R returns to the flight path  \u00B7  F full resolution  "
    L"\u00B7  F12 screenshot";

constexpr double kHelpLineEnd = 11.5;       // scene seconds
constexpr double kHelpLineFade = 1.5;       // seconds of fading before the end
constexpr double kStatusSeconds = 3.0;

std::wstring bodyLine(const HudInputs& in) {
    std::wstring body = std::to_wstring(in.width) + L" \u00D7 " + std::to_wstring(in.height);
    if (in.locked) {
        body += L" (full resolution, locked)";
    } else if (in.windowPixels > 0.0) {  // without a window size there is no scale to show
        const double area = static_cast<double>(in.width) * static_cast<double>(in.height);
        // The scale is the linear ratio, the square root of the area ratio: 960 x 540 in a 1920 x
        // 1080 window gives sqrt(0.25) = 50%. At 100% or more no scale is added.
        const long percent = std::lround(std::sqrt(area / in.windowPixels) * 100.0);
        if (percent < 100) body += L" (" + std::to_wstring(percent) + L"% scale)";
    }
    body += kSeparator;
    body += in.label;
    return body;
}

// Later rules override earlier ones.
void chooseNotice(const HudInputs& in, HudText& hud) {
    if (in.flyCameraActive) {
        hud.notice = in.flyMode ? kFlyModeHint : kFreeCameraHint;
        hud.noticeOpacity = 1.0f;
    } else if (in.sceneSeconds < kHelpLineEnd) {
        hud.notice = kHelpLine;
        // Opacity stays at 1 until 1.5 s before the end and then falls linearly; at 10.75 s it is
        // (11.5 - 10.75) / 1.5 = 0.5.
        hud.noticeOpacity = static_cast<float>(std::min(std::max((kHelpLineEnd - in.sceneSeconds) / kHelpLineFade, 0.0), 1.0));
    }
    // A status less than 3 s old outranks both the hints and the help line.
    if (!in.status.empty() && in.statusSeconds < kStatusSeconds) {
        hud.notice = in.status;
        hud.noticeOpacity = 1.0f;
    }
}

}  // namespace

std::wstring hudLabel(const char* instructionSetName, int32_t threadCount) {
    std::wstring label = widenBytes(instructionSetName);
    label += kSeparator;
    label += std::to_wstring(threadCount);
    label += L" threads";
    return label;
}

HudText buildHudText(const HudInputs& inputs) {
    HudText hud;
    hud.title = inputs.rateLine;
    hud.body = bodyLine(inputs);
    // The notice starts empty at full opacity, so when no rule in chooseNotice matches, nothing is
    // shown.
    hud.notice.clear();
    hud.noticeOpacity = 1.0f;
    chooseNotice(inputs, hud);
    return hud;
}
