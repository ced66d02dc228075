#pragma once

#include <windows.h>

// Owns a window whose user data points back to its owner's object. Destroying it clears that
// pointer first, so the window's last messages go to DefWindowProcW: none reaches an object that
// is being torn down, and no quit message is posted.
class OwnedWindow {
public:
    OwnedWindow() = default;
    explicit OwnedWindow(HWND handle) : handle(handle) {}
    ~OwnedWindow() { destroy(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    OwnedWindow& operator=(OwnedWindow&& other) noexcept;

    HWND get() const { return handle; }
    void destroy();
    // The system is destroying the window already.
    void forget() { handle = nullptr; }

private:
    HWND handle = nullptr;
};
