/*
 * Deterministic, tileable noise built on an integer hash. hash32 mixes bits, and hash_lattice
 * chains it over the seed, x and y to give each lattice corner its own hash. Gradient noise uses
 * the top 4 bits of that hash to pick one of sixteen directions and dots it with the offset from
 * the corner. Value noise maps the hash to [0, 1). Both wrap lattice indices modulo period before
 * hashing, so corners that lie period cells apart share a hash. Each then blends its four corners
 * with the quintic fade.
 */
#include "noise.h"

namespace texgen {

namespace {

// Sixteen unit directions, 22.5 degrees apart.
constexpr double kGradients[16][2] = {
    {1.0, 0.0},
    {0.9238795325112867, 0.3826834323650898},
    {0.7071067811865476, 0.7071067811865476},
    {0.3826834323650898, 0.9238795325112867},
    {0.0, 1.0},
    {-0.3826834323650898, 0.9238795325112867},
    {-0.7071067811865476, 0.7071067811865476},
    {-0.9238795325112867, 0.3826834323650898},
    {-1.0, 0.0},
    {-0.9238795325112867, -0.3826834323650898},
    {-0.7071067811865476, -0.7071067811865476},
    {-0.3826834323650898, -0.9238795325112867},
    {0.0, -1.0},
    {0.3826834323650898, -0.9238795325112867},
    {0.7071067811865476, -0.7071067811865476},
    {0.9238795325112867, -0.3826834323650898},
};

int wrap(int i, int period) {
    // C++ % keeps the sign of i, so -1 % 4 is -1; adding period turns it into 3. period must be
    // positive.
    int r = i % period;
    return r < 0 ? r + period : r;
}

// floor() for the non-huge coordinates used here, without libm.
int floor_to_int(double v) {
    // The cast truncates toward zero, so a negative non-integer steps down one: -1.5 casts to -1,
    // then becomes -2.
    int i = static_cast<int>(v);
    return (v < static_cast<double>(i)) ? i - 1 : i;
}

// Quintic fade 6t^5 - 15t^4 + 10t^3.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

double corner_dot(int ix, int iy, int period, std::uint32_t seed, double dx, double dy) {
    const std::uint32_t h = hash_lattice(wrap(ix, period), wrap(iy, period), seed);
    // h >> 28 lies in 0..15, one index for each gradient.
    const double* g = kGradients[h >> 28];
    return g[0] * dx + g[1] * dy;
}

}  // namespace

std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

std::uint32_t hash_lattice(int ix, int iy, std::uint32_t seed) {
    std::uint32_t h = hash32(seed ^ 0x9e3779b9U);
    // Unsigned arithmetic wraps modulo 2^32, so negative indices hash without overflow.
    h = hash32(h + static_cast<std::uint32_t>(ix));
    h = hash32(h + static_cast<std::uint32_t>(iy) * 0x85ebca6bU);
    return h;
}

double hash_unit(int ix, int iy, std::uint32_t seed) {
    // The top 24 bits are scaled by 2^-24. Every result is exact in a double, and the largest is
    // (2^24-1)/2^24, below 1.
    return static_cast<double>(hash_lattice(ix, iy, seed) >> 8) * (1.0 / 16777216.0);
}

double periodic_gradient_noise(double x, double y, int period, std::uint32_t seed) {
    const int x0 = floor_to_int(x);
    const int y0 = floor_to_int(y);
    const double fx = x - x0;
    const double fy = y - y0;
    const double n00 = corner_dot(x0, y0, period, seed, fx, fy);
    const double n10 = corner_dot(x0 + 1, y0, period, seed, fx - 1.0, fy);
    const double n01 = corner_dot(x0, y0 + 1, period, seed, fx, fy - 1.0);
    const double n11 = corner_dot(x0 + 1, y0 + 1, period, seed, fx - 1.0, fy - 1.0);
    const double u = fade(fx);
    const double v = fade(fy);
    // At a lattice point, fx, fy and fade are all 0, so the result is n00, whose offset is 0.
    return lerp(lerp(n00, n10, u), lerp(n01, n11, u), v);
}

double periodic_value_noise(double x, double y, int period, std::uint32_t seed) {
    const int x0 = floor_to_int(x);
    const int y0 = floor_to_int(y);
    const double u = fade(x - x0);
    const double v = fade(y - y0);
    // Unlike corner_dot, the indices are wrapped here, before hash_unit is called.
    const int xa = wrap(x0, period), xb = wrap(x0 + 1, period);
    const int ya = wrap(y0, period), yb = wrap(y0 + 1, period);
    const double top = lerp(hash_unit(xa, ya, seed), hash_unit(xb, ya, seed), u);
    const double bottom = lerp(hash_unit(xa, yb, seed), hash_unit(xb, yb, seed), u);
    return lerp(top, bottom, v);
}

}  // namespace texgen
