#pragma once

#include <cstdint>

struct RenderSize {
    int32_t width;
    int32_t height;
};

// The render size of a client area at a resolution scale: each dimension times the scale (in
// float), rounded to the nearest integer with halves away from zero, at least 1.
RenderSize renderSize(int32_t clientWidth, int32_t clientHeight, float scale);
