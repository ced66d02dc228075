#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/fly_camera.h"
#include "app/options.h"
#include "app/owned_window.h"
#include "app/rate_line.h"
#include "app/scale_controller.h"
#include "engine/render_engine.h"
#include "present/presenter.h"

// The window-mode application: owns the engine, the window and the presenter, turns keyboard and
// raw mouse input into the free camera and a few commands, and runs the frame step that feeds the
// engine and shows each finished frame one step later. Main thread only; it must not move while
// its window exists (the window keeps a pointer to it).
class DemoApp {
public:
    DemoApp(HINSTANCE instance, const DemoOptions& options);
    ~DemoApp();
    DemoApp(const DemoApp&) = delete;
    DemoApp& operator=(const DemoApp&) = delete;

    // True when a frame was submitted; false without a window, with an empty client area or when
    // the window is minimised.
    bool frameStep();
    void showFrame(const FrameResult& frame, double now);
    void takeScreenshot();
    void leaveFlyMode();
    void destroyWindow();
    void resetPresenter();

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND windowHandle() const { return window.get(); }
    double sceneClockOrigin() const { return sceneStart; }
    const ScaleController& scale() const { return scaleController; }
    bool keyIsDown(int key) const { return key >= 0 && key < 256 && keyDown[key]; }
    bool screenshotPending() const { return screenshotRequested; }
    const std::wstring& statusText() const { return status; }
    bool flyCameraActive() const { return flyCamera.active; }
    bool inFlyMode() const { return flyMode; }
    const CameraPose& flyCameraPose() const { return flyCamera.pose; }
    double lastSubmittedSceneTime() const { return lastSubmitTime; }
    uint32_t framesSubmitted() const { return frameCounter; }

    std::optional<std::wstring> screenshotFile;
    double seconds = 0.0;
    bool screenshotOnPresent = false;    // the next presented frame is written to screenshotFile
    std::exception_ptr storedException;  // caught in the window procedure, rethrown by the loop

private:
    void enterFlyMode();
    void handleKeyDown(WPARAM key, LPARAM flags);
    void handleRawInput(LPARAM input);

    int32_t sceneSlot = 0;
    OwnedWindow window;  // a throw after its creation destroys it
    RenderEngineHandle engine;
    PresenterHandle presenter;
    FlyCamera flyCamera;
    ScaleController scaleController;
    double windowPixels = 0.0;
    bool flyMode = false;
    POINT flyCursor{0, 0};
    bool keyDown[256] = {};
    std::wstring hudLabel;
    RateMeter rate;  // HUD title line and its measuring interval
    double sceneStart = 0.0;
    double lastStepTime = 0.0;
    double lastSubmitTime = 0.0;
    uint32_t frameCounter = 0;  // wraps after 2^32 frames; requests carry it as int32
    bool screenshotRequested = false;
    std::wstring status;
    double statusTime = 0.0;
};
