#pragma once

#include <cstdint>
#include <string>

// Writes a picture of 32-bit pixels 0xAARRGGBB (bytes B, G, R, A) as an opaque PNG file through
// WIC, replacing any file at the path. The first input row becomes the top row of the image; rows
// start rowPitch bytes apart. The calling thread must have COM initialised. The picture is written
// to a temporary beside the path and replaces the file there only once it is complete: a failure
// leaves an old file as it was and no partial picture behind.
// Throws std::invalid_argument for an empty or inconsistent picture and std::runtime_error
// ("<step> failed") when an imaging step, or the final move over the file, fails.
void writePng(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch);

// The same, but only into a file that does not exist yet: returns false, and leaves that file
// alone, when a file of the name exists at the moment of creation. A file that fails part-way is
// removed again.
bool writeNewPng(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch);
