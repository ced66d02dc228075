#include "engine/render_engine.h"
#include "present/presenter.h"
#include "present/step_error.h"

namespace {

void uploadFrame(Presenter& p, const FrameResult& frame) {
    const uint32_t w = uint32_t(frame.width);
    const uint32_t h = uint32_t(frame.height);
    if (!p.frameBitmap || p.frameBitmapWidth != w || p.frameBitmapHeight != h) {
        p.frameBitmapWidth = w;
        p.frameBitmapHeight = h;
        p.frameBitmap.Reset();
        const D2D1_BITMAP_PROPERTIES1 properties = {
            {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96.0f, 96.0f, D2D1_BITMAP_OPTIONS_NONE, nullptr};
        throwIfFailed(p.d2dContext->CreateBitmap({w, h}, nullptr, 0, &properties, &p.frameBitmap),
                      "Create the frame's bitmap");
    }
    // Rows go in as they lie in memory: the frame's bottom row becomes the bitmap's top row.
    const D2D1_RECT_U area = {0, 0, w, h};
    throwIfFailed(p.frameBitmap->CopyFromMemory(&area, frame.pixels, UINT32(frame.rowPitch)), "Upload the frame");
}

// Mirrors about the client's horizontal centre line (y -> height - y), which puts the bottom-up
// frame right side up.
D2D1_MATRIX_3X2_F mirrorVertically(float clientHeight) {
    return {1.0f, 0.0f, 0.0f, -1.0f, 0.0f, clientHeight};
}

void drawFrame(Presenter& p, const FrameResult& frame, const HudText& text) {
    ID2D1DeviceContext* dc = p.d2dContext.Get();
    dc->BeginDraw();
    try {
        dc->Clear({0.0f, 0.0f, 0.0f, 1.0f});
        const D2D1_MATRIX_3X2_F mirror = mirrorVertically(float(p.height));
        dc->SetTransform(&mirror);
        const bool oneToOne = frame.width == p.width && frame.height == p.height;
        const D2D1_RECT_F destination = {0.0f, 0.0f, float(p.width), float(p.height)};
        const D2D1_RECT_F source = {0.0f, 0.0f, float(frame.width), float(frame.height)};
        dc->DrawBitmap(p.frameBitmap.Get(), &destination, 1.0f,
                       oneToOne ? D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR : D2D1_INTERPOLATION_MODE_LINEAR,
                       &source, nullptr);
        const D2D1_MATRIX_3X2_F identity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        dc->SetTransform(&identity);
        drawHud(p, text);
    } catch (...) {
        // Close the drawing so the context stays usable for the next frame.
        dc->EndDraw();
        throw;
    }
    throwIfFailed(dc->EndDraw(), "Draw the frame");
}

}  // namespace

void presentFrame(Presenter& p, const FrameResult& frame, const HudText& text,
                  const std::optional<std::wstring>& pngPath) {
    uploadFrame(p, frame);
    drawFrame(p, frame, text);
    // Read back before the present, while the back buffer still holds this frame.
    if (pngPath) readBackBuffer(p, *pngPath);
    const HRESULT result = p.swapChain->Present(0, p.tearing ? DXGI_PRESENT_ALLOW_TEARING : 0);
    if (result != DXGI_STATUS_OCCLUDED) throwIfFailed(result, "Present the frame");
}
