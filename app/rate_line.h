#pragma once

#include <cstdint>
#include <string>

// The HUD title before the first rate interval has closed.
inline constexpr wchar_t kRateLinePending[] = L"\u2014 fps     \u2014 Mpx/s";

// "59.9 fps     412 Mpx/s": one decimal below 100 of either, none from 100 up.
std::wstring formatRateLine(double framesPerSecond, double megapixelsPerSecond);

// The frame rate and pixel throughput of the frames shown in the current interval. The
// throughput is per busy second of the renderer, not per wall-clock second.
struct RateMeter {
    std::wstring line = kRateLinePending;  // the HUD title
    double start = 0.0;                    // start of the current interval: set it when the app starts
    double pixels = 0.0;                   // pixels shown in the interval
    double busySeconds = 0.0;              // busy seconds of the frames shown in the interval
    int32_t frames = 0;                    // frames shown in the interval

    // Counts one shown frame. The first frame at least 0.5 s after the interval's start closes
    // it: line gets the interval's rates and a new interval starts at now.
    void addFrame(double now, double framePixels, double frameBusySeconds);
};
