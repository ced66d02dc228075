/*
 * Picks the family the HUD is set in: the first of kPreferredFamilies found in the system font
 * collection, else the name of that collection's first family, else the first preferred family.
 * The first preferred family is also the answer when the collection cannot be had.
 */
#include "present/hud_font_family.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

constexpr const wchar_t* kPreferredFamilies[] = {L"Segoe UI", L"Tahoma", L"Arial", L"DejaVu Sans",
                                                 L"Liberation Sans"};

std::wstring firstFamilyName(IDWriteFontCollection* fonts) {
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteLocalizedStrings> names;
    UINT32 length = 0;
    if (fonts->GetFontFamilyCount() == 0 || FAILED(fonts->GetFontFamily(0, &family)) ||
        FAILED(family->GetFamilyNames(&names)) || names->GetCount() == 0 ||
        FAILED(names->GetStringLength(0, &length)))
        return {};
    // One extra element for the terminating null that GetString writes; resize drops it again.
    std::wstring name(length + 1, L'\0');
    if (FAILED(names->GetString(0, name.data(), length + 1))) return {};
    name.resize(length);
    return name;
}

}  // namespace

std::wstring chooseHudFontFamily(const std::function<bool(const wchar_t* family)>& installed,
                                 const std::wstring& firstInstalled) {
    for (const wchar_t* family : kPreferredFamilies)
        if (installed(family)) return family;
    return firstInstalled.empty() ? kPreferredFamilies[0] : firstInstalled;
}

std::wstring hudFontFamily(IDWriteFactory* factory) {
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(factory->GetSystemFontCollection(&fonts, FALSE))) return kPreferredFamilies[0];
    const auto installed = [&](const wchar_t* family) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        // A successful lookup can still report the family absent, so both results must hold.
        return SUCCEEDED(fonts->FindFamilyName(family, &index, &exists)) && exists;
    };
    return chooseHudFontFamily(installed, firstFamilyName(fonts.Get()));
}
