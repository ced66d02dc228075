/*
 * Builds and keeps the window's presentation stack: a Direct3D 11 device, a two-buffer
 * flip-discard swap chain over the window, a Direct2D context that draws into the current back
 * buffer, and DirectWrite formats and three solid brushes for the HUD. createPresenter makes these
 * in dependency order and takes the DXGI factory from the device's own adapter, so the swap chain
 * is made by that device's factory. resizePresenter drops the Direct2D target before ResizeBuffers
 * and rebuilds it afterwards. createHudFonts is run again after a DPI change. The handle's deleter
 * resets each interface member before it deletes the struct.
 */
#include "present/presenter.h"

#include <dxgi1_5.h>

#include <algorithm>

#include "present/hud_font_family.h"
#include "present/step_error.h"

using Microsoft::WRL::ComPtr;

namespace {

// These are straight-alpha colours; the panel is black at half opacity, so the frame stays visible
// under the HUD text.
constexpr D2D1_COLOR_F kTitleColour = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr D2D1_COLOR_F kBodyColour = {0.84f, 0.87f, 0.92f, 1.0f};
constexpr D2D1_COLOR_F kPanelColour = {0.0f, 0.0f, 0.0f, 0.5f};

// Tries a hardware device first. If that fails, both outputs are reset and the WARP software
// rasterizer is tried. Only the second attempt's failure throws. BGRA support is requested because
// Direct2D can only draw on Direct3D 11 devices created with it.
void createDevice(Presenter& p) {
    const UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, nullptr, 0,
                                       D3D11_SDK_VERSION, &p.device, nullptr, &p.context);
    if (FAILED(result)) {
        p.context.Reset();
        p.device.Reset();
        result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION,
                                   &p.device, nullptr, &p.context);
    }
    throwIfFailed(result, "Create a Direct3D 11 device");
}

// Failures only mean no tearing.
bool systemAllowsTearing(IDXGIFactory2* factory) {
    ComPtr<IDXGIFactory5> factory5;
    // The tearing query needs IDXGIFactory5; where the factory does not offer it, tearing is
    // reported as off.
    if (FAILED(factory->QueryInterface(IID_PPV_ARGS(&factory5)))) return false;
    BOOL allowed = FALSE;
    if (FAILED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, sizeof allowed)))
        return false;
    return allowed != FALSE;
}

// The buffers take the presenter's recorded client size. The flags are kept in swapChainFlags
// because ResizeBuffers must be given the same ones again.
void createSwapChain(Presenter& p, IDXGIFactory2* factory) {
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    desc.Width = UINT(p.width);
    desc.Height = UINT(p.height);
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.Stereo = FALSE;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_STRETCH;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    desc.Flags = p.swapChainFlags;
    throwIfFailed(factory->CreateSwapChainForHwnd(p.device.Get(), p.window, &desc, nullptr, nullptr, &p.swapChain),
                  "Create the swap chain");
    // Keeps DXGI from acting on Alt+Enter itself, so the window is never switched to exclusive
    // fullscreen.
    factory->MakeWindowAssociation(p.window, DXGI_MWA_NO_ALT_ENTER);
}

// The Direct2D device is made over the same DXGI device as the swap chain, so its context can draw
// into the swap chain's buffers.
void createDirect2D(Presenter& p, IDXGIDevice* dxgiDevice) {
    ComPtr<ID2D1Factory1> factory;
    D2D1_FACTORY_OPTIONS options = {D2D1_DEBUG_LEVEL_NONE};
    throwIfFailed(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                                    reinterpret_cast<void**>(factory.GetAddressOf())),
                  "Create the Direct2D factory");
    ComPtr<ID2D1Device> d2dDevice;
    throwIfFailed(factory->CreateDevice(dxgiDevice, &d2dDevice), "Create the Direct2D device");
    throwIfFailed(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &p.d2dContext),
                  "Create the Direct2D context");
}

void createBrush(Presenter& p, const D2D1_COLOR_F& colour, ComPtr<ID2D1SolidColorBrush>& brush) {
    throwIfFailed(p.d2dContext->CreateSolidColorBrush(&colour, nullptr, &brush), "Create a brush");
}

}  // namespace

PresenterHandle createPresenter(HWND window) {
    PresenterHandle owner(new Presenter);
    Presenter& p = *owner;
    p.window = window;

    RECT client = {};
    GetClientRect(window, &client);
    // A minimised or empty client area reports 0, so each side is clamped to 1, as in
    // resizePresenter.
    p.width = std::max<int32_t>(1, client.right - client.left);
    p.height = std::max<int32_t>(1, client.bottom - client.top);
    p.dpi = GetDpiForWindow(window);

    createDevice(p);
    ComPtr<IDXGIDevice> dxgiDevice;
    throwIfFailed(p.device.As(&dxgiDevice), "Get the DXGI device");
    ComPtr<IDXGIAdapter> adapter;
    throwIfFailed(dxgiDevice->GetAdapter(&adapter), "Get the display adapter");
    ComPtr<IDXGIFactory2> factory;
    throwIfFailed(adapter->GetParent(IID_PPV_ARGS(&factory)), "Get the DXGI factory");

    // Tearing is requested only when the system allows it; otherwise the flag is 0 and the swap
    // chain uses the plain flip model.
    p.tearing = systemAllowsTearing(factory.Get());
    p.swapChainFlags = p.tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
    createSwapChain(p, factory.Get());
    createDirect2D(p, dxgiDevice.Get());

    throwIfFailed(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(p.writeFactory.GetAddressOf())),
                  "Create the DirectWrite factory");
    createBrush(p, kTitleColour, p.titleBrush);
    createBrush(p, kBodyColour, p.bodyBrush);
    createBrush(p, kPanelColour, p.panelBrush);

    // The target and fonts come last because they need the swap chain, the Direct2D context and
    // the DirectWrite factory made above.
    createWindowTarget(p);
    createHudFonts(p);
    return owner;
}

void createWindowTarget(Presenter& p) {
    ComPtr<IDXGISurface> surface;
    // With the flip-discard model, buffer 0 is the buffer to draw into next.
    throwIfFailed(p.swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)), "Get the back buffer");
    p.targetBitmap.Reset();
    // TARGET with CANNOT_DRAW lets Direct2D render into the bitmap but never use it as a drawing
    // source.
    const D2D1_BITMAP_PROPERTIES1 properties = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96.0f, 96.0f,
        D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    throwIfFailed(p.d2dContext->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &p.targetBitmap),
                  "Create the window's target");
    // At 96 DPI one Direct2D unit is one pixel; the HUD scales itself with dpiScale.
    p.d2dContext->SetTarget(p.targetBitmap.Get());
}

void createHudFonts(Presenter& p) {
    // For example, 144 DPI gives a scale of 1.5, so the title is 33 units and the body 19.5. At
    // the 96 DPI target these units are pixels.
    p.dpiScale = float(p.dpi) / 96.0f;
    p.titleFormat.Reset();
    p.bodyFormat.Reset();
    const std::wstring family = hudFontFamily(p.writeFactory.Get());
    HRESULT result = p.writeFactory->CreateTextFormat(
        family.c_str(), nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
        22.0f * p.dpiScale, L"en-us", &p.titleFormat);
    // The body format is tried only if the title format succeeded, so one throw covers both.
    if (SUCCEEDED(result))
        result = p.writeFactory->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                  DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                  13.0f * p.dpiScale, L"en-us", &p.bodyFormat);
    throwIfFailed(result, "Create the HUD's font");
    // New fonts may measure titles differently, so the remembered panel width starts again from
    // zero.
    p.widestTitle = 0.0f;
}

void resizePresenter(Presenter& p, int32_t width, int32_t height) {
    // The target bitmap holds a reference to the back buffer, and ResizeBuffers fails while a
    // buffer is still referenced. The target is therefore dropped first and rebuilt afterwards.
    p.d2dContext->SetTarget(nullptr);
    p.targetBitmap.Reset();
    // A zero size would make DXGI take the client size behind our back; keep the sizes in step.
    width = std::max<int32_t>(1, width);
    height = std::max<int32_t>(1, height);
    // A buffer count of 0 and DXGI_FORMAT_UNKNOWN keep the existing count and format.
    throwIfFailed(p.swapChain->ResizeBuffers(0, UINT(width), UINT(height), DXGI_FORMAT_UNKNOWN, p.swapChainFlags),
                  "Resize the swap chain");
    // The stored size changes only after a successful resize. If ResizeBuffers throws, the
    // presenter has no target until a later resize succeeds.
    p.width = width;
    p.height = height;
    createWindowTarget(p);
}

void releasePresenter(Presenter& p) noexcept {
    // Resources are released from the HUD's brushes and formats down to the device, so dependants
    // go before what they were made from.
    p.panelBrush.Reset();
    p.bodyBrush.Reset();
    p.titleBrush.Reset();
    p.bodyFormat.Reset();
    p.titleFormat.Reset();
    p.writeFactory.Reset();
    p.frameBitmap.Reset();
    p.targetBitmap.Reset();
    p.d2dContext.Reset();
    p.swapChain.Reset();
    p.context.Reset();
    p.device.Reset();
}

void destroyPresenter(Presenter* presenter) noexcept {
    // Accepts null, so it can be called directly as well as through the handle.
    if (!presenter) return;
    releasePresenter(*presenter);
    delete presenter;
}
