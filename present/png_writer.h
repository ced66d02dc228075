#pragma once

#include <cstdint>
#include <string>

// Writes a picture of 32-bit pixels 0xAARRGGBB (bytes B, G, R, A) as an opaque PNG file through
// WIC, replacing any file at the path. The first input row becomes the top row of the image; rows
// start rowPitch bytes apart. The calling thread must have COM initialised. A file that fails
// part-way is removed again, so a failure leaves no partial picture behind.
// Throws std::invalid_argument for an empty or inconsistent picture and std::runtime_error
// ("<step> failed") when an imaging step fails.
void writePng(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch);

// The same, but only into a file that does not exist yet: returns false, and leaves that file
// alone, when a file of the name exists at the moment of creation.
bool writeNewPng(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch);
