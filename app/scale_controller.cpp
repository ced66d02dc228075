#include "app/scale_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kTargetFrameSeconds = 1.0 / 30.0;
constexpr double kHoldSeconds = 0.5;
constexpr double kStepUpDelaySeconds = 1.0;
constexpr float kPickMargin = 1.0001f;  // lets an ideal a hair below a step still pick it
constexpr float kFlipMargin = 1.1f;     // keeps the scale from flipping between neighbours

// The largest step not above the limit, or the smallest step when none is.
float largestStepAtMost(float limit) {
    float found = ScaleSteps[0];
    for (float step : ScaleSteps)
        if (step <= limit) found = step;
    return found;
}

// The first step above the scale, or the scale itself at the top.
float nextStepAbove(float scale) {
    for (float step : ScaleSteps)
        if (step > scale * kPickMargin) return step;
    return scale;
}

}  // namespace

void ScaleController::update(double now, double pixels, double busySeconds, double windowPixels) {
    if (startTime < 0.0) startTime = now;
    if (pixels <= 0.0 || busySeconds <= 0.0 || windowPixels <= 0.0) {
        lastTime = now;
        return;
    }
    // Only the first few matter; saturate rather than overflow in a long run.
    if (samples < std::numeric_limits<int32_t>::max()) samples += 1;
    if (samples <= 2) {  // the first two usable frames carry start-up costs
        lastTime = now;
        return;
    }

    const double measured = busySeconds / pixels;
    if (secondsPerPixel > 0.0) {
        // Time constant of a quarter second, whatever the frame rate.
        const double a = 1.0 - std::exp(-4.0 * std::max(0.0, now - lastTime));
        secondsPerPixel = a * (measured - secondsPerPixel) + secondsPerPixel;
    } else {
        secondsPerPixel = measured;
    }
    lastTime = now;
    // Pixels per thirtieth of a second, as a fraction of the window, as a linear scale.
    ideal = static_cast<float>(std::sqrt(kTargetFrameSeconds / secondsPerPixel / windowPixels));
    if (locked) return;  // keep measuring, never change the scale

    const float c = std::clamp(ideal, ScaleSteps[0], 1.0f);

    if (!chosen) {
        if (now - startTime < kHoldSeconds) return;
        const float target = largestStepAtMost(c * kPickMargin);
        if (target != scale) lastChange = now;
        scale = target;
        chosen = true;
        return;
    }

    if (now - lastChange < kHoldSeconds) return;

    if (scale > c * kFlipMargin) {  // too slow: down at once, possibly several steps
        const float target = largestStepAtMost(c * kPickMargin);
        if (target != scale) lastChange = now;
        scale = target;
        upSince = -1.0;
        return;
    }

    const float next = nextStepAbove(scale);
    if (next > scale && c >= next && c > scale * kFlipMargin) {
        if (upSince < 0.0) upSince = now;
        if (now - upSince >= kStepUpDelaySeconds) {
            lastChange = now;
            scale = next;
            upSince = -1.0;
        }
        return;
    }
    upSince = -1.0;  // any update without the condition restarts the wait
}

void ScaleController::toggleLock() {
    locked = !locked;
    if (!locked) scale = 1.0f;
}
