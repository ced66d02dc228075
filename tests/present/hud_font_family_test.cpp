/*
 * Tests how the HUD's font family is chosen: chooseHudFontFamily against tables of installed
 * families, and hudFontFamily against the fonts DirectWrite finds on this system. The first test
 * stands in for the system with a predicate over each case's set plus the name given as the first
 * installed family.
 */
#include <gtest/gtest.h>

#include <dwrite.h>
#include <wrl/client.h>

#include <set>
#include <string>

#include "present/hud_font_family.h"

namespace {

struct FamilyCase {
    std::set<std::wstring> installed;
    std::wstring firstInstalled;
    std::wstring chosen;
};

// Segoe UI wins when installed; otherwise DejaVu Sans beats Liberation Sans, which beats URW
// Gothic. A set with none of these falls back to the first installed family, and an empty set
// still yields Segoe UI.
const FamilyCase kFamilies[] = {
    {{L"Arial", L"Segoe UI", L"Tahoma"}, L"Arial", L"Segoe UI"},
    {{L"DejaVu Sans", L"Liberation Sans", L"Nimbus Sans"}, L"DejaVu Sans", L"DejaVu Sans"},
    {{L"Liberation Sans", L"URW Gothic"}, L"Liberation Sans", L"Liberation Sans"},
    {{L"C059", L"Z003"}, L"C059", L"C059"},
    {{}, L"", L"Segoe UI"},
};

TEST(ChooseHudFontFamily, PrefersSegoeUiThenCommonSansFamiliesThenAnyInstalledOne) {
    for (const FamilyCase& c : kFamilies) {
        const auto installed = [&](const wchar_t* family) { return c.installed.count(family) > 0; };
        EXPECT_EQ(chooseHudFontFamily(installed, c.firstInstalled), c.chosen);
    }
}

// The chosen family must be one that text can be laid out in on this system.
TEST(HudFontFamily, LaysOutTextOnThisSystem) {
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    ASSERT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                 reinterpret_cast<IUnknown**>(factory.GetAddressOf())));
    const std::wstring family = hudFontFamily(factory.Get());
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
    // Semi-bold at 22 matches the HUD title at 96 DPI; a family DirectWrite cannot use fails here
    // or lays out to zero width.
    ASSERT_HRESULT_SUCCEEDED(factory->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD,
                                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 22.0f,
                                                       L"en-us", &format));
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    const std::wstring text = L"59.9 fps     412 Mpx/s";
    ASSERT_HRESULT_SUCCEEDED(
        factory->CreateTextLayout(text.c_str(), UINT32(text.size()), format.Get(), 400.0f, 4096.0f, &layout));
    DWRITE_TEXT_METRICS metrics = {};
    EXPECT_HRESULT_SUCCEEDED(layout->GetMetrics(&metrics));
    EXPECT_GT(metrics.width, 0.0f);
}

}  // namespace
