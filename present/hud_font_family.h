#pragma once

#include <dwrite.h>

#include <functional>
#include <string>

// The HUD is set in "Segoe UI". Windows lays out text in a missing family with a fallback font,
// but Wine's DirectWrite fails every layout instead, so without "Segoe UI" the HUD takes the first
// installed family of a few common sans-serif ones, else the first installed family at all.
std::wstring chooseHudFontFamily(const std::function<bool(const wchar_t* family)>& installed,
                                 const std::wstring& firstInstalled);

// chooseHudFontFamily over the system font collection.
std::wstring hudFontFamily(IDWriteFactory* factory);
