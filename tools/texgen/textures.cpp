#include "textures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "noise.h"

namespace texgen {

namespace {

// A scalar field over the unit tile, one value per texel.
struct Field {
    int size = 0;
    std::vector<double> values;
    explicit Field(int n) : size(n), values(static_cast<std::size_t>(n) * n, 0.0) {}
    double& at(int x, int y) { return values[static_cast<std::size_t>(y) * size + x]; }
};

// Texel centre in tile units [0, 1).
double texel_centre(int i, int size) { return (i + 0.5) / size; }

// Sum of gradient-noise octaves with lattice periods first_period,
// 2*first_period, ... (cells across the tile); octave k has weight gain^k.
double fbm(double u, double v, int first_period, int octaves, double gain, std::uint32_t seed) {
    double sum = 0.0;
    double weight = 1.0;
    int period = first_period;
    for (int k = 0; k < octaves; ++k) {
        sum += weight * periodic_gradient_noise(u * period, v * period, period, seed + 101U * k);
        weight *= gain;
        period *= 2;
    }
    return sum;
}

// Like fbm() but folded (1 - 2|n|) so each octave forms thin creases.
double creased(double u, double v, int first_period, int octaves, double gain,
               std::uint32_t seed) {
    double sum = 0.0;
    double weight = 1.0;
    int period = first_period;
    for (int k = 0; k < octaves; ++k) {
        const double n = periodic_gradient_noise(u * period, v * period, period, seed + 101U * k);
        sum += weight * (1.0 - 2.0 * std::fabs(n));
        weight *= gain;
        period *= 2;
    }
    return sum;
}

// Octave weights of the rock body, for lattice periods 4, 8, ..., 256 cells
// across the tile. The broadest octave is held back so no single patch stands
// out when the tile repeats; the fine octaves carry most of the slope.
constexpr double kRockOctaveWeights[7] = {0.55, 0.75, 0.6, 0.45, 0.34, 0.25, 0.18};

double rock_body(double u, double v) {
    double sum = 0.0;
    int period = 4;
    for (int k = 0; k < 7; ++k) {
        sum += kRockOctaveWeights[k] *
               periodic_gradient_noise(u * period, v * period, period, 0x20C4U + 101U * k);
        period *= 2;
    }
    return sum;
}

// Raw rock brightness before normalisation. Coordinates are bent by a gentle
// tileable warp so the octaves do not read as a regular lattice, and folded
// noise adds thin dark creases.
double rock_field(double u, double v) {
    const double warp = 0.005;
    const double wu = u + warp * fbm(u, v, 8, 3, 0.5, 0x51A7U);
    const double wv = v + warp * fbm(u, v, 8, 3, 0.5, 0x6C3EU);
    const double creases = creased(wu, wv, 16, 4, 0.6, 0x7E11U);
    return rock_body(wu, wv) - 0.22 * creases;
}

void mean_and_deviation(const Field& f, double& mean, double& deviation) {
    double sum = 0.0;
    for (double v : f.values) sum += v;
    mean = sum / f.values.size();
    double squares = 0.0;
    for (double v : f.values) squares += (v - mean) * (v - mean);
    deviation = std::sqrt(squares / f.values.size());
}

// Smoothly limits |d| to `limit`; identity (slope 1) up to `knee`.
double soft_limit(double d, double knee, double limit) {
    const double a = std::fabs(d);
    if (a <= knee) return d;
    const double t = (a - knee) / (limit - knee);
    const double r = knee + (limit - knee) * t / (1.0 + t);
    return d < 0.0 ? -r : r;
}

// Rescales the field in place to the given mean and standard deviation, then
// softly confines it to mean +- spread.
void normalise(Field& f, double target_mean, double target_deviation, double spread) {
    double mean, deviation;
    mean_and_deviation(f, mean, deviation);
    const double scale = target_deviation / deviation;
    for (double& v : f.values) {
        v = target_mean + soft_limit((v - mean) * scale, 0.7 * spread, spread);
    }
}

// RGB multipliers with Rec.601 luma exactly 1: red raised and blue lowered by
// `warmth`, green compensating.
void warm_tint(double warmth, double rgb[3]) {
    rgb[0] = 1.0 + warmth;
    rgb[2] = 1.0 - 1.6 * warmth;
    rgb[1] = (1.0 - 0.299 * rgb[0] - 0.114 * rgb[2]) / 0.587;
}

}  // namespace

RgbImage make_rock_texture(int size) {
    Field lum(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            lum.at(x, y) = rock_field(texel_centre(x, size), texel_centre(y, size));
    normalise(lum, 0.5, 0.105, 0.3);

    RgbImage image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = texel_centre(x, size), v = texel_centre(y, size);
            // Broad patches drift between a cooler and a warmer grey-brown.
            const double patch = periodic_value_noise(u * 4, v * 4, 4, 0x3B9DU) +
                                 0.5 * periodic_value_noise(u * 8, v * 8, 8, 0x3BA1U);
            const double warmth = 0.02 + 0.03 * (patch / 1.5);
            double tint[3];
            warm_tint(warmth, tint);
            const double l = lum.at(x, y) * 255.0;
            std::uint8_t* px = image.at(x, y);
            for (int c = 0; c < 3; ++c) px[c] = to_byte(l * tint[c]);
        }
    }
    return image;
}

RgbImage make_sand_texture(int size) {
    const double base[3] = {200.0, 175.0, 128.0};
    const double base_luma = 0.299 * base[0] + 0.587 * base[1] + 0.114 * base[2];
    RgbImage image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = texel_centre(x, size), v = texel_centre(y, size);
            // Grain a few texels across, over a very faint unevenness.
            const double grain = fbm(u, v, size / 8, 3, 0.8, 0x5A4DU);
            const double unevenness = fbm(u, v, 8, 2, 0.5, 0x5A60U);
            const double delta = 9.0 * grain + 3.0 * unevenness;  // luma units
            const double gain = 1.0 + delta / base_luma;
            std::uint8_t* px = image.at(x, y);
            for (int c = 0; c < 3; ++c) px[c] = to_byte(base[c] * gain);
        }
    }
    return image;
}

}  // namespace texgen
