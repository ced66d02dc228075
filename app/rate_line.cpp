/*
 * Formats rate lines and gathers shown frames into intervals of at least half a second; closing an
 * interval rewrites the line and resets every count.
 */
#include "app/rate_line.h"

#include <cwchar>

namespace {

constexpr double kIntervalSeconds = 0.5;

}  // namespace

std::wstring formatRateLine(double framesPerSecond, double megapixelsPerSecond) {
    wchar_t buffer[96];
    const wchar_t* format = framesPerSecond < 100.0 ? L"%.1f fps     %.*f Mpx/s" : L"%.0f fps     %.*f Mpx/s";
    const int mpxDecimals = megapixelsPerSecond < 100.0 ? 1 : 0;
    const int written = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format, framesPerSecond,
                                      mpxDecimals, megapixelsPerSecond);
    return written < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(written));
}

void RateMeter::addFrame(double now, double framePixels, double frameBusySeconds) {
    frames += 1;
    pixels += framePixels;
    busySeconds += frameBusySeconds;
    const double elapsed = now - start;
    if (elapsed < kIntervalSeconds) return;
    // Frames per wall-clock second of the interval: 30 frames over 0.5 s give 60.0 fps.
    const double framesPerSecond = frames / elapsed;
    // Pixels per busy second: 20 frames of 921,600 pixels in 0.4 busy seconds give 46.08 Mpx/s,
    // shown as 46.1.
    const double megapixelsPerSecond = busySeconds > 0.0 ? pixels / busySeconds / 1000000.0 : 0.0;
    line = formatRateLine(framesPerSecond, megapixelsPerSecond);
    start = now;
    frames = 0;
    busySeconds = 0.0;
    pixels = 0.0;
}
