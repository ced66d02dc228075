#pragma once

#include <cstdint>

// The resolution scales the controller chooses from, ascending.
inline constexpr float ScaleSteps[] = {0.4f, 0.5f, 0.6f, 0.7f, 0.85f, 1.0f};

// Picks the render scale of later frames from the cost of finished ones, aiming at 1/30 s of
// render time per frame. Steps down at once when too slow, up one step at a time after the
// faster condition has held for a second, and holds 0.5 s after every change.
struct ScaleController {
    float scale = 0.5f;                 // scale of the next frames; one of ScaleSteps once chosen
    float ideal = 0.0f;                 // last computed ideal scale, not clamped
    bool locked = false;                // full resolution locked (F): frames render at 1.0
    bool chosen = false;                // the first choice has been made
    int32_t samples = 0;                // updates with usable measurements so far
    double secondsPerPixel = 0.0;       // smoothed busy seconds per rendered pixel
    double startTime = -1.0;            // time of the first update; below 0 while unset
    double lastTime = 0.0;              // time of the previous update
    double lastChange = -1000000000.0;  // time the scale last changed
    double upSince = -1.0;              // since when a step up has been due; below 0 while unset

    // Feeds one shown frame: its rendered pixels, its busy seconds and the window's pixels.
    // Zero or negative measurements only advance lastTime.
    void update(double now, double pixels, double busySeconds, double windowPixels);

    // The F key: toggles the lock. Unlocking sets the scale to 1.0 and leaves the hold timer
    // (lastChange) as it was, so a slow machine steps down again once the hold is over.
    void toggleLock();

    // The scale the frame step renders at: 1.0 while locked.
    float renderScale() const { return locked ? 1.0f : scale; }
};
