#pragma once

#include <windows.h>

#include <string>

// Failed Direct3D, DXGI, Direct2D and DirectWrite steps are reported as
// "<label> failed (0x<HRESULT>)" in a std::runtime_error.
std::string stepErrorMessage(const char* label, HRESULT result);

// Throws std::runtime_error with stepErrorMessage when result is a failure code.
void throwIfFailed(HRESULT result, const char* label);
