#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "present/hud_text.h"

// What the HUD of one shown frame depends on.
struct HudInputs {
    std::wstring_view rateLine;    // title: RateMeter::line
    int32_t width = 0;             // the shown frame's size (requested, not padded)
    int32_t height = 0;
    double windowPixels = 0.0;     // client width × height at the last frame step that did work
    bool locked = false;           // full resolution locked
    std::wstring_view label;       // hudLabel: instruction set and worker count
    bool flyCameraActive = false;
    bool flyMode = false;          // the right mouse button holds the mouse
    double sceneSeconds = 0.0;     // now − scene clock origin
    std::wstring_view status;      // result of the last screenshot, or empty
    double statusSeconds = 0.0;    // now − the time status was set
};

// "AVX2  ·  16 threads": the instruction set's display name (each byte one character) and the
// worker count.
std::wstring hudLabel(const char* instructionSetName, int32_t threadCount);

// Title, body ("1280 × 720 (50% scale)  ·  label") and the one notice line with its opacity:
// a screenshot's status for 3 s, else the flight hints while the free camera is active, else the
// start help line, which fades out between 10 and 11.5 s of scene time.
HudText buildHudText(const HudInputs& inputs);
