/*
 * Decodes the first frame of an in-memory image with WIC and yields a 32-bit BGRA bitmap source
 * with its size. decodeImageFromMemory creates the factory, stream, decoder and frame, then
 * convertToBgra returns the frame itself when it is already BGRA and wraps it in a format
 * converter otherwise. Each step runs only after the previous one succeeded, and status carries
 * the first failing HRESULT; on failure the source is empty and width and height are zero.
 */
#include "engine/wic_image.h"

using Microsoft::WRL::ComPtr;

namespace {

// A new factory per call; the calling thread must have COM initialised.
HRESULT createFactory(ComPtr<IWICImagingFactory>& factory) {
    return CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                            IID_PPV_ARGS(factory.ReleaseAndGetAddressOf()));
}

}  // namespace

DecodedImage convertToBgra(IWICBitmapSource* frame) {
    DecodedImage result;
    if (!frame) {
        result.status = E_INVALIDARG;
        return result;
    }
    UINT w = 0, h = 0;
    HRESULT hr = frame->GetSize(&w, &h);
    // The comma expression stores the status, then returns the result.
    if (FAILED(hr)) return result.status = hr, result;
    if (w == 0 || h == 0) return result.status = E_FAIL, result;
    WICPixelFormatGUID format{};
    hr = frame->GetPixelFormat(&format);
    if (FAILED(hr)) return result.status = hr, result;

    result.width = static_cast<int32_t>(w);
    result.height = static_cast<int32_t>(h);
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
        result.source = frame;
        result.status = S_OK;
        return result;
    }

    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICFormatConverter> converter;
    hr = createFactory(factory);
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr)) {
        BOOL can = FALSE;
        hr = converter->CanConvert(format, GUID_WICPixelFormat32bppBGRA, &can);
        // A conversion WIC reports as unsupported is turned into E_FAIL.
        if (FAILED(hr) || !can) hr = E_FAIL;
    }
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) result.source = converter;
    else result.width = result.height = 0;
    result.status = hr;
    return result;
}

DecodedImage decodeImageFromMemory(const uint8_t* bytes, size_t size) {
    // InitializeFromMemory takes a DWORD size, so larger buffers are rejected up front.
    if (!bytes || size == 0 || size > 0xFFFFFFFFu) {
        DecodedImage invalid;
        invalid.status = E_INVALIDARG;
        return invalid;
    }
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    HRESULT hr = createFactory(factory);
    if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (FAILED(hr)) {
        DecodedImage failed;
        failed.status = hr;
        return failed;
    }
    return convertToBgra(frame.Get());
}
