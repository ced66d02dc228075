// Procedural, seamlessly tiling surface textures for the valley scene.
#pragma once

#include "image.h"

namespace texgen {

// Neutral grey-brown rock: multi-octave luminance (features from 1/4 down to
// 1/256 of the tile), mean near 0.5, confined to about 0.2..0.8.
RgbImage make_rock_texture(int size);

// Warm light beige sand with a faint fine grain.
RgbImage make_sand_texture(int size);

}  // namespace texgen
