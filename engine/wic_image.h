#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

// An image decoded by the Windows Imaging Component as a 32-bit BGRA bitmap source.
struct DecodedImage {
    HRESULT status = E_FAIL;  // code of the first step that failed, else S_OK
    Microsoft::WRL::ComPtr<IWICBitmapSource> source;
    int32_t width = 0;
    int32_t height = 0;
};

// Decodes the first frame of an image held in memory. The calling thread must have COM initialised.
DecodedImage decodeImageFromMemory(const uint8_t* bytes, size_t size);

// The frame itself when it is 32-bit BGRA already, else a converter to that format.
DecodedImage convertToBgra(IWICBitmapSource* frame);
