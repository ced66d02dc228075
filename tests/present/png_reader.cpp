/*
 * Decodes a PNG file through the Windows Imaging Component into a Picture of 0xAARRGGBB words, and
 * reads any file's raw bytes so tests can compare two files byte for byte. readPng goes from
 * factory to decoder, frame and converter in that order. Each step is checked, so a failure throws
 * std::runtime_error naming that step. The calling thread needs COM initialised for the factory to
 * be created.
 */
#include "tests/present/png_reader.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

// Turns a failed HRESULT into an exception whose message is "readPng: " plus the step, such as
// "readPng: open"; success codes, including S_FALSE, pass.
void check(HRESULT result, const char* step) {
    if (FAILED(result)) throw std::runtime_error(std::string("readPng: ") + step);
}

}  // namespace

Picture readPng(const std::filesystem::path& path) {
    ComPtr<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "factory");
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                             &decoder),
          "open");
    GUID container = {};
    check(decoder->GetContainerFormat(&container), "container");
    // WIC decodes other image formats too, so a file that is not a PNG is rejected here rather
    // than read.
    if (container != GUID_ContainerFormatPng) throw std::runtime_error("readPng: not a PNG file");
    ComPtr<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, &frame), "frame");
    ComPtr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(&converter), "converter");
    // Converting to 32bppBGRA means each little-endian uint32_t reads as 0xAARRGGBB, whatever
    // pixel format the file stored.
    check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom),
          "convert");
    UINT width = 0, height = 0;
    check(converter->GetSize(&width, &height), "size");
    Picture picture;
    picture.width = int32_t(width);
    picture.height = int32_t(height);
    picture.pixels.resize(size_t(width) * height);
    // The stride is width * 4 bytes and the buffer size is the pixel count * 4; for 37 by 23 that
    // is 148 and 3404.
    check(converter->CopyPixels(nullptr, width * 4, UINT(picture.pixels.size() * 4),
                                reinterpret_cast<BYTE*>(picture.pixels.data())),
          "pixels");
    return picture;
}

std::vector<char> readFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector rather than an error.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
