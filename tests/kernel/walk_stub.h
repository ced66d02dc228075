#pragma once

// A stub scene for the vector builds' block walks: a colour per sample centre, every call's
// coordinates recorded, and the walk of one tile of a small frame through a build's probe.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/kernel/vector_test_support.h"

namespace zp_walk_stub {

using zp_vector_test::VectorBuild;

struct Rgb {
    float r, g, b;
};

// Pass (1..4) of a sample from its position within its 2×2 quad.
int passOf(float x, float y) {
    const int dx = static_cast<int>(x - 0.5f) & 1, dy = static_cast<int>(y - 0.5f) & 1;
    if (dx == 0 && dy == 0) return 1;
    if (dx == 1 && dy == 1) return 2;
    return dx == 0 ? 3 : 4;
}

// A stub scene: a colour per sample centre; records every call's coordinates.
struct Stub {
    std::function<Rgb(float x, float y)> colour;
    std::vector<std::vector<float>> xs, ys;

    static void shade(void* context, float* rgba, const float* fx, const float* fy, int n) {
        Stub& s = *static_cast<Stub*>(context);
        s.xs.emplace_back(fx, fx + n);
        s.ys.emplace_back(fy, fy + n);
        for (int i = 0; i < n; ++i) {
            const Rgb c = s.colour(fx[i], fy[i]);
            rgba[i] = c.r;
            rgba[n + i] = c.g;
            rgba[2 * n + i] = c.b;
            rgba[3 * n + i] = 1.0f;
        }
    }
};

uint32_t channel(float c) {
    return static_cast<uint32_t>(std::min(std::max(c, 0.0f), 0.99609375f) * 256.0f);
}
uint32_t pack(Rgb c) {
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

constexpr int kFrame = 32;  // a 2×2-tile frame

struct WalkResult {
    int calls;
    std::vector<uint32_t> pixels;
    Stub stub;
};

WalkResult walk(const VectorBuild& b, bool adaptive, std::function<Rgb(float, float)> colour, int tileX = 1,
                int tileY = 1) {
    WalkResult w{0, std::vector<uint32_t>(kFrame * kFrame, 0u), Stub{std::move(colour), {}, {}}};
    w.calls = b.probe().walkTile(adaptive, 16, tileX, tileY, kFrame * 4, w.pixels.data(), Stub::shade, &w.stub);
    return w;
}

}  // namespace zp_walk_stub
