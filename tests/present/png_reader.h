#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A decoded picture, top row first, as 0xAARRGGBB.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decodes a PNG file through WIC into 32-bit BGRA; throws std::runtime_error on error.
Picture readPng(const std::filesystem::path& path);

std::vector<char> readFileBytes(const std::filesystem::path& path);
