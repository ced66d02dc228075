#include <windows.h>
#include <objbase.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/cpu_features.h"
#include "engine/target_tables.h"

namespace {

constexpr wchar_t kTitle[] = L"Zendrel Pelmor";

// Each byte of an exception message becomes one character.
std::wstring widen(const char* text) {
    std::wstring wide;
    for (const char* p = text; *p; ++p) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return wide;
}

// The interactive frames always run the best build the processor supports.
void requireSceneBuild() {
    const int target = processorTargetLevel();
    if (!CompiledTargets[target].renderTileAdaptive[kSceneSlotPelmor])
        throw std::invalid_argument("This build leaves the scene out");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int exitCode = 1;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        requireSceneBuild();
        exitCode = 0;
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, widen(e.what()).c_str(), kTitle, MB_OK | MB_ICONERROR);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
