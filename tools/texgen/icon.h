// The application icon: artwork rasteriser and .ico container writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace texgen {

// Straight (non-premultiplied) RGBA, row-major, top row first.
struct RgbaImage {
    int size = 0;
    std::vector<std::uint8_t> pixels;  // 4 bytes per pixel
};

// Renders the icon artwork at size x size pixels with anti-aliased edges: a sun
// sinking between two dark rock slopes above a strip of sea, on a rounded square.
RgbaImage render_icon(int size);

// Packs the images into a Windows .ico file, each as a 32-bit BGRA DIB with its
// AND mask. Sizes must be between 1 and 256.
std::vector<std::uint8_t> build_ico(const std::vector<RgbaImage>& images);

}  // namespace texgen
