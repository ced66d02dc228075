#include "present/png_writer.h"

#include <windows.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "present/png_file_writer.h"
#include "present/replacing_file.h"

using Microsoft::WRL::ComPtr;

namespace {

void check(bool succeeded, const char* label) {
    if (!succeeded) throw std::runtime_error(std::string(label) + " failed");
}

void check(HRESULT result, const char* label) { check(SUCCEEDED(result), label); }

// A null pointer, an empty size or rows that overlap would read outside the caller's pixels, and a
// picture above 4 GiB does not fit WIC's 32-bit buffer size.
void validatePicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch) {
    if (!pixels || width < 1 || height < 1 || rowPitch / 4 < width)
        throw std::invalid_argument("The PNG picture is empty or its rows overlap");
    if (uint64_t(width) * uint64_t(height) * 4 > std::numeric_limits<UINT>::max())
        throw std::invalid_argument("The PNG picture is too large");
}

// Tightly packed rows with alpha forced to 255; the PNG is always opaque.
std::vector<uint32_t> opaqueCopy(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch) {
    std::vector<uint32_t> copy(size_t(width) * size_t(height), 0);
    const size_t sourceStride = size_t(rowPitch / 4);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* source = pixels + size_t(y) * sourceStride;
        uint32_t* target = copy.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) target[x] = source[x] | 0xFF000000u;
    }
    return copy;
}

bool fileExistsResult(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) || result == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

// Encodes the packed copy into the stream. Every interface it takes is released when it returns or
// throws, so that the file can then be closed and removed.
void encodePng(IWICImagingFactory* factory, IWICStream* stream, std::vector<uint32_t>& copy, int32_t width,
               int32_t height) {
    ComPtr<IWICBitmapEncoder> encoder;
    check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), "Create PNG encoder");
    check(encoder->Initialize(stream, WICBitmapEncoderNoCache), "Initialize PNG encoder");
    ComPtr<IWICBitmapFrameEncode> frame;
    check(encoder->CreateNewFrame(&frame, nullptr), "Create PNG frame");
    check(frame->Initialize(nullptr), "Initialize PNG frame");
    check(frame->SetSize(UINT(width), UINT(height)), "Size PNG frame");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    check(frame->SetPixelFormat(&format), "Choose PNG pixel format");
    const UINT byteSize = UINT(copy.size() * sizeof(uint32_t));  // validatePicture keeps it below 4 GiB
    check(frame->WritePixels(UINT(height), UINT(width) * 4, byteSize, reinterpret_cast<BYTE*>(copy.data())),
          "Write PNG pixels");
    check(frame->Commit(), "Commit PNG frame");
    check(encoder->Commit(), "Commit PNG file");
}

// Opens the file for writing, replacing one of the name unless the mode is createNew.
HRESULT openFile(const std::wstring& path, PngFileMode mode, ComPtr<IStream>& file) {
    // Without STGM_CREATE the file is created only if no file has the name: nothing that another
    // program made meanwhile is overwritten.
    const DWORD create = mode == PngFileMode::createNew ? STGM_FAILIFTHERE : STGM_CREATE;
    return SHCreateStreamOnFileEx(path.c_str(), STGM_WRITE | STGM_SHARE_DENY_WRITE | create, FILE_ATTRIBUTE_NORMAL,
                                  TRUE, nullptr, &file);
}

// Encodes the packed copy into the open file. It takes the stream and the file, so that once the
// call is over, returned or thrown, nothing holds the file: it is closed, to be moved or removed.
void encodeFile(IWICImagingFactory* factory, ComPtr<IWICStream> stream, ComPtr<IStream> file,
                const PngStreamFilter& filter, std::vector<uint32_t>& copy, int32_t width, int32_t height) {
    const ComPtr<IStream> target = filter ? filter(file.Get()) : file;
    check(stream->InitializeFromIStream(target.Get()), "Open PNG file");
    encodePng(factory, stream.Get(), copy, width, height);
}

}  // namespace

bool writePngFile(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch,
                  PngFileMode mode, const PngStreamFilter& filter) {
    validatePicture(pixels, width, height, rowPitch);
    std::vector<uint32_t> copy = opaqueCopy(pixels, width, height, rowPitch);

    ComPtr<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "Create WIC factory");
    ComPtr<IWICStream> stream;
    check(factory->CreateStream(&stream), "Create WIC stream");

    ComPtr<IStream> file;
    if (mode == PngFileMode::createNew) {
        const HRESULT opened = openFile(path, mode, file);
        if (fileExistsResult(opened)) return false;
        check(opened, "Open PNG file");
        try {
            encodeFile(factory.Get(), std::move(stream), std::move(file), filter, copy, width, height);
        } catch (...) {
            // A partial picture is worse than none.
            DeleteFileW(path.c_str());
            throw;
        }
        return true;
    }

    // The picture goes into a temporary beside the file and takes the file's place only once it
    // is complete; a failure removes the temporary and leaves an old file as it was.
    ReplacingFile replacing(path);
    check(replacing.created(), "Open PNG file");
    check(openFile(replacing.temporary().wstring(), mode, file), "Open PNG file");
    encodeFile(factory.Get(), std::move(stream), std::move(file), filter, copy, width, height);
    check(replacing.commit(), "Move PNG file");
    return true;
}

void writePng(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch) {
    writePngFile(path, pixels, width, height, rowPitch, PngFileMode::createOrReplace);
}

bool writeNewPng(const std::wstring& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPitch) {
    return writePngFile(path, pixels, width, height, rowPitch, PngFileMode::createNew);
}
