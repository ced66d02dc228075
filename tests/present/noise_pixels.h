#pragma once

#include <cstdint>

// A pixel whose every channel, alpha included, changes from one pixel to the next and follows no
// pattern: a lost, swapped or misplaced byte shows, and the picture does not compress.
inline uint32_t noisePixel(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}
