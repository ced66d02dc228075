#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/check_mode.h"
#include "app/demo_app.h"
#include "app/now_seconds.h"
#include "app/options.h"
#include "app/widen_bytes.h"

namespace {

constexpr wchar_t kTitle[] = L"Zendrel Pelmor";

std::vector<std::wstring> commandLineArguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) arguments.emplace_back(words[i]);
        LocalFree(words);
    }
    return arguments;
}

// Sleeps until a message arrives, but under a time limit no longer than the time left: a minimised
// window gets no messages, and the limit must still end the run.
void waitForMessage(const DemoApp& app, const DemoOptions& options) {
    DWORD timeout = INFINITE;
    if (options.seconds > 0.0) {
        const double left = options.seconds - (nowSeconds() - app.sceneClockOrigin());
        // Rounded up, so the loop wakes once the limit has run out; a long wait is cut into days.
        timeout = left > 0.0 ? static_cast<DWORD>(std::min(std::ceil(left * 1000.0), 86400000.0)) : 0;
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// Pumps messages and runs a frame step whenever the queue is empty; returns the quit code.
int runMessageLoop(DemoApp& app, const DemoOptions& options) {
    for (;;) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (app.storedException) {
                std::exception_ptr stored = app.storedException;
                app.storedException = nullptr;
                std::rethrow_exception(stored);
            }
            continue;
        }
        if (options.seconds > 0.0 && nowSeconds() - app.sceneClockOrigin() >= options.seconds) {
            if (app.windowHandle()) {
                if (options.screenshotFile) {
                    app.screenshotOnPresent = true;
                    while (app.screenshotOnPresent && app.frameStep()) {
                    }
                }
                app.screenshotOnPresent = false;
                if (HWND window = app.windowHandle()) DestroyWindow(window);
            } else {
                WaitMessage();
            }
            continue;
        }
        if (!app.frameStep()) waitForMessage(app, options);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> arguments = commandLineArguments();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int exitCode = 1;
    try {
        const DemoOptions options = parseOptions(arguments);
        if (options.checkFolder) {
            exitCode = runCheck(std::filesystem::path(*options.checkFolder));
        } else {
            std::unique_ptr<DemoApp> app = std::make_unique<DemoApp>(instance, options);
            exitCode = runMessageLoop(*app, options);
        }
    } catch (const std::exception& e) {
        // Everything built in the block is gone, the window included, before the box shows.
        MessageBoxW(nullptr, widenBytes(e.what()).c_str(), kTitle, MB_ICONERROR);
        exitCode = 1;
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
