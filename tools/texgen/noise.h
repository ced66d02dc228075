// Integer-hash based, tileable gradient noise.
//
// Everything here uses only integer hashing and IEEE +, -, * on doubles, so the
// output is the same on every conforming compiler and C library.
#pragma once

#include <cstdint>

namespace texgen {

// Avalanching 32-bit integer hash.
std::uint32_t hash32(std::uint32_t x);

// Hash of a lattice point under a seed.
std::uint32_t hash_lattice(int ix, int iy, std::uint32_t seed);

// Hash mapped to [0, 1).
double hash_unit(int ix, int iy, std::uint32_t seed);

// Gradient noise on a lattice with `period` cells in each direction; x and y are
// in cell units and the result repeats every `period` cells. Roughly in
// [-0.7, 0.7], zero at lattice points, C2-continuous.
double periodic_gradient_noise(double x, double y, int period, std::uint32_t seed);

// Value noise (smoothly interpolated random heights in [0, 1)) with the same
// periodicity rule.
double periodic_value_noise(double x, double y, int period, std::uint32_t seed);

}  // namespace texgen
