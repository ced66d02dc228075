#pragma once

#include <string>

// The HUD handed to the presenter with every presented frame.
struct HudText {
    std::wstring title;
    std::wstring body;
    std::wstring notice;
    float noticeOpacity = 1.0f;
};
