/*
 * Draws the HUD over the frame with Direct2D and DirectWrite: a rounded panel in the top-left
 * corner holding a title above a body and, when a notice is given with opacity above 0, a second
 * panel at the bottom-left. All sizes are lengths times the presenter's dpiScale. drawHud runs
 * between BeginDraw and EndDraw of the presenter's context. It keeps one piece of state across
 * frames, the widest title width in widestTitle.
 */
#include <algorithm>

#include "present/presenter.h"
#include "present/step_error.h"

using Microsoft::WRL::ComPtr;

namespace {

// Panel geometry for one frame; inset is where text starts, and layoutWidth is the text width left
// between the left and right insets.
struct HudMetrics {
    float margin;
    float padding;
    float lineGap;
    float radius;
    float inset;
    float layoutWidth;
};

// At dpiScale 1.5 on a 1000-wide client: margin 18, padding 15, lineGap 3, inset 33, layoutWidth
// 934; a client narrower than two insets gives 0 or less.
HudMetrics hudMetrics(const Presenter& p) {
    const float s = p.dpiScale;
    HudMetrics m;
    m.margin = 12.0f * s;
    m.padding = 10.0f * s;
    m.lineGap = s + s;
    m.radius = 6.0f * s;
    m.inset = m.padding + m.margin;
    m.layoutWidth = float(p.width) - (m.inset + m.inset);
    return m;
}

DWRITE_TEXT_METRICS metricsOf(IDWriteTextLayout* layout) {
    DWRITE_TEXT_METRICS metrics = {};
    throwIfFailed(layout->GetMetrics(&metrics), "Lay out the HUD");
    return metrics;
}

void fillPanel(Presenter& p, const HudMetrics& m, float left, float top, float right, float bottom) {
    const D2D1_ROUNDED_RECT panel = {{left, top, right, bottom}, m.radius, m.radius};
    p.d2dContext->FillRoundedRectangle(&panel, p.panelBrush.Get());
}

void drawNotice(Presenter& p, const HudMetrics& m, const HudText& text) {
    const ComPtr<IDWriteTextLayout> layout = layOutHudText(p, text.notice, p.bodyFormat.Get(), m.layoutWidth);
    const DWRITE_TEXT_METRICS metrics = metricsOf(layout.Get());
    // The panel's bottom edge lies one margin above the client's bottom.
    const float top = ((float(p.height) - m.margin) - (m.padding + m.padding)) - metrics.height;
    // Panel and text fade together, and both brushes are set back to full opacity afterwards so
    // the next frame's panels draw opaque.
    p.panelBrush->SetOpacity(text.noticeOpacity);
    p.bodyBrush->SetOpacity(text.noticeOpacity);
    fillPanel(p, m, m.margin, top, (m.padding + m.padding + m.margin) + metrics.width,
              ((m.padding + m.padding) + top) + metrics.height);
    p.d2dContext->DrawTextLayout({m.inset, top + m.padding}, layout.Get(), p.bodyBrush.Get(),
                                 D2D1_DRAW_TEXT_OPTIONS_NONE);
    p.panelBrush->SetOpacity(1.0f);
    p.bodyBrush->SetOpacity(1.0f);
}

}  // namespace

ComPtr<IDWriteTextLayout> layOutHudText(Presenter& p, const std::wstring& text, IDWriteTextFormat* format,
                                        float maxWidth) {
    ComPtr<IDWriteTextLayout> layout;
    // A width under 1, from a very narrow client, is raised to 1; the height is capped at 4096.
    throwIfFailed(p.writeFactory->CreateTextLayout(text.c_str(), UINT32(text.size()), format,
                                                   std::max(1.0f, maxWidth), 4096.0f, &layout),
                  "Lay out the HUD");
    return layout;
}

void drawHud(Presenter& p, const HudText& text) {
    const HudMetrics m = hudMetrics(p);
    const ComPtr<IDWriteTextLayout> title = layOutHudText(p, text.title, p.titleFormat.Get(), m.layoutWidth);
    const ComPtr<IDWriteTextLayout> body = layOutHudText(p, text.body, p.bodyFormat.Get(), m.layoutWidth);
    const DWRITE_TEXT_METRICS titleMetrics = metricsOf(title.Get());
    const DWRITE_TEXT_METRICS bodyMetrics = metricsOf(body.Get());

    // Keeping the widest title seen stops the panel flickering as the numbers change width.
    p.widestTitle = std::max(titleMetrics.widthIncludingTrailingWhitespace, p.widestTitle);
    // The right edge lies one padding past the wider of body and widest title, and the bottom edge
    // one padding below the body.
    fillPanel(p, m, m.margin, m.margin, (m.padding + m.padding + m.margin) + std::max(bodyMetrics.width, p.widestTitle),
              ((m.padding + m.padding + m.margin) + titleMetrics.height + m.lineGap) + bodyMetrics.height);
    p.d2dContext->DrawTextLayout({m.inset, m.inset}, title.Get(), p.titleBrush.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE);
    p.d2dContext->DrawTextLayout({m.inset, (m.inset + titleMetrics.height) + m.lineGap}, body.Get(),
                                 p.bodyBrush.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE);

    if (!text.notice.empty() && text.noticeOpacity > 0.0f) drawNotice(p, m, text);
}
