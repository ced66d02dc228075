/*
 * Creates a visible top-level window with an exact client size for presenter tests, and destroys
 * it again with the object. The window class is registered once per process with the default
 * window procedure. Client sizes are turned into outer sizes through the style's frame, and
 * pending messages are drained after each create, resize and destroy, so the window has settled
 * before a test goes on.
 */
#include "tests/present/test_window.h"

#include <stdexcept>

namespace {

constexpr wchar_t kClassName[] = L"ZendrelPelmorPresenterTest";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

void registerClassOnce() {
    // The static initialiser runs once, so later windows reuse the class; if registration fails,
    // the zero atom is kept and every later construction throws.
    static const ATOM atom = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc);
    }();
    if (!atom) throw std::runtime_error("Could not register the test window class");
}

SIZE outerSize(int32_t clientWidth, int32_t clientHeight) {
    RECT rect = {0, 0, clientWidth, clientHeight};
    // The rectangle grows by the caption and borders of kStyle, so a 320 by 240 client area gets a
    // larger outer window.
    AdjustWindowRectEx(&rect, kStyle, FALSE, 0);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

TestWindow::TestWindow(int32_t clientWidth, int32_t clientHeight) {
    registerClassOnce();
    const SIZE outer = outerSize(clientWidth, clientHeight);
    window = CreateWindowExW(0, kClassName, L"Presenter test", kStyle, 40, 40, outer.cx, outer.cy, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) throw std::runtime_error("Could not create the test window");
    // Shown without activation, so a running test does not take the focus.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    pumpMessages();
}

TestWindow::~TestWindow() {
    DestroyWindow(window);
    pumpMessages();
}

void TestWindow::setClientSize(int32_t clientWidth, int32_t clientHeight) {
    const SIZE outer = outerSize(clientWidth, clientHeight);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
}

SIZE TestWindow::clientSize() const {
    RECT rect = {};
    GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}
