#pragma once

#include <objidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>

// What writePng and writeNewPng are made of, with a way to put a stream between the encoder and
// the file (a test uses it to make writing fail part-way).

enum class PngFileMode { createOrReplace, createNew };

// The stream the encoder writes through, given the file's own stream.
using PngStreamFilter = std::function<Microsoft::WRL::ComPtr<IStream>(IStream* file)>;

// Returns false only in createNew mode when the file exists. In createOrReplace mode the picture
// goes into a temporary beside the file, which is moved over the file once complete; on any
// failure the temporary is removed and an old file stays as it was. In createNew mode the file
// is written directly and removed again on any failure after it was created.
bool writePngFile(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch,
                  PngFileMode mode, const PngStreamFilter& filter = {});
