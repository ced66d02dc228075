/*
 * Converts the performance counter to seconds; the tick length is read once, on the first call,
 * and reused by every later call.
 */
#include "app/now_seconds.h"

#include <windows.h>

double nowSeconds() {
    static const double secondsPerTick = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1.0 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * secondsPerTick;
}
