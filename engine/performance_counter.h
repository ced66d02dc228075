#pragma once

#include <cstdint>

#include <windows.h>

// The engine keeps its times as QueryPerformanceCounter ticks and turns them into seconds only
// when it reports them.
inline int64_t counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

inline double counterFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}
