#pragma once

#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "present/hud_text.h"

struct FrameResult;

// Shows finished frames in a window: uploads each frame into a Direct2D bitmap, draws it upright
// and scaled to the client area, draws the HUD over it and presents without waiting for vertical
// sync. Main thread only.
struct Presenter {
    template <typename T>
    using Com = Microsoft::WRL::ComPtr<T>;

    HWND window = nullptr;
    Com<ID3D11Device> device;
    Com<ID3D11DeviceContext> context;
    Com<IDXGISwapChain1> swapChain;
    bool tearing = false;
    uint32_t swapChainFlags = 0;
    Com<ID2D1DeviceContext> d2dContext;
    Com<ID2D1Bitmap1> targetBitmap;
    Com<ID2D1Bitmap1> frameBitmap;
    uint32_t frameBitmapWidth = 0;
    uint32_t frameBitmapHeight = 0;
    Com<IDWriteFactory> writeFactory;
    Com<IDWriteTextFormat> titleFormat;
    Com<IDWriteTextFormat> bodyFormat;
    Com<ID2D1SolidColorBrush> titleBrush;
    Com<ID2D1SolidColorBrush> bodyBrush;
    Com<ID2D1SolidColorBrush> panelBrush;
    int32_t width = 0;  // client size the swap chain was made for, at least 1 once created
    int32_t height = 0;
    uint32_t dpi = 0;   // the window's DPI the fonts were made for
    float dpiScale = 1.0f;
    float widestTitle = 0.0f;  // widest title since the fonts were made; the panel never shrinks below it
};

void destroyPresenter(Presenter* presenter) noexcept;

struct PresenterDeleter {
    void operator()(Presenter* presenter) const noexcept { destroyPresenter(presenter); }
};
using PresenterHandle = std::unique_ptr<Presenter, PresenterDeleter>;

// Creates the device (hardware, else WARP), the swap chain, the Direct2D context, the brushes and
// the HUD fonts for the window's client size and DPI.
PresenterHandle createPresenter(HWND window);

// Wraps the current back buffer as the Direct2D target.
void createWindowTarget(Presenter& presenter);

// Makes the HUD's text formats for presenter.dpi. The caller sets dpi when the window's DPI changes.
void createHudFonts(Presenter& presenter);

// Resizes the swap chain and its target to a new client size.
void resizePresenter(Presenter& presenter, int32_t width, int32_t height);

Microsoft::WRL::ComPtr<IDWriteTextLayout> layOutHudText(Presenter& presenter, const std::wstring& text,
                                                        IDWriteTextFormat* format, float maxWidth);

// Draws the status panel and, when there is one, the notice panel. Call between BeginDraw and EndDraw.
void drawHud(Presenter& presenter, const HudText& text);

// Draws and presents one frame; with a path, the finished back buffer (HUD included) is also
// written as PNG before the present.
void presentFrame(Presenter& presenter, const FrameResult& frame, const HudText& text,
                  const std::optional<std::wstring>& pngPath = std::nullopt);

// Writes the back buffer as an upright PNG of the client size.
void readBackBuffer(Presenter& presenter, const std::wstring& path);

// Releases every interface in the reverse order of the members.
void releasePresenter(Presenter& presenter) noexcept;
