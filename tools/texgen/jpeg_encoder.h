// Baseline sequential JPEG writer: 8-bit YCbCr, no chroma subsampling, standard
// quantisation and Huffman tables. Integer-only arithmetic, so the byte stream
// depends only on the input pixels and the quality.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace texgen {

// Encodes `image` as a JFIF file; dimensions need not be multiples of 8.
// quality is 1..100 and scales the quantisation tables the usual way.
std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality);

}  // namespace texgen
