#pragma once

#include <windows.h>

#include <cstdint>

// A plain top-level window with a given client size, destroyed with the object.
class TestWindow {
public:
    TestWindow(int32_t clientWidth, int32_t clientHeight);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return window; }
    void setClientSize(int32_t clientWidth, int32_t clientHeight);
    SIZE clientSize() const;

private:
    HWND window = nullptr;
};
