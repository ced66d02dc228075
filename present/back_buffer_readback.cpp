#include "present/png_writer.h"
#include "present/presenter.h"
#include "present/step_error.h"

using Microsoft::WRL::ComPtr;

void readBackBuffer(Presenter& p, const std::wstring& path) {
    ComPtr<ID3D11Texture2D> backBuffer;
    throwIfFailed(p.swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)), "Get the back buffer");
    D3D11_TEXTURE2D_DESC desc = {};
    backBuffer->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ComPtr<ID3D11Texture2D> staging;
    throwIfFailed(p.device->CreateTexture2D(&desc, nullptr, &staging), "Create a readback texture");
    p.context->CopyResource(staging.Get(), backBuffer.Get());

    D3D11_MAPPED_SUBRESOURCE mapped = {};
    throwIfFailed(p.context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), "Read the back buffer");
    // Unmapped on every way out, also when the PNG cannot be written.
    struct Unmap {
        ID3D11DeviceContext* context;
        ID3D11Texture2D* texture;
        ~Unmap() { context->Unmap(texture, 0); }
    } unmap{p.context.Get(), staging.Get()};
    // The back buffer's first row is the top of the window, so the PNG comes out upright.
    writePng(path, static_cast<const uint32_t*>(mapped.pData), int32_t(desc.Width), int32_t(desc.Height),
             int32_t(mapped.RowPitch));
}
