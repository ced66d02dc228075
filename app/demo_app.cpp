/*
 * Runs the windowed demo. The constructor registers the window class, creates the window with a
 * pointer to this object, creates the presenter, enables raw mouse input and starts the clocks.
 * windowProc routes messages to handleMessage, which turns keys and mouse input into fly mode,
 * free camera motion, scale locking and screenshot requests. frameStep is called by the main loop,
 * or by a timer during a size-move. It moves the free camera, keeps the presenter sized, submits a
 * frame and passes the older of two frames in flight to showFrame. takeScreenshot drains the
 * engine before rendering a large still.
 */
#include "app/demo_app.h"

#include <algorithm>
#include <stdexcept>

#include "app/hud_text.h"
#include "app/now_seconds.h"
#include "app/render_size.h"
#include "app/scene_slot.h"
#include "app/screenshot_name.h"
#include "app/still.h"
#include "engine/cpu_features.h"
#include "engine/target_tables.h"
#include "present/png_writer.h"
#include "resources/resource_ids.h"

namespace {

constexpr wchar_t kWindowClass[] = L"ZendrelPelmorDemo";
constexpr wchar_t kWindowTitle[] = L"Zendrel Pelmor";
constexpr UINT_PTR kSizeMoveTimer = 1;
// The screenshot still is rendered at this fixed size, whatever the window size is.
constexpr int32_t kScreenshotWidth = 3840;
constexpr int32_t kScreenshotHeight = 2160;

// Three quarters of the primary monitor's work area, centred in it.
RECT initialWindowRect() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT work = info.rcWork;
    const LONG w = work.right - work.left, h = work.bottom - work.top;
    // For a 1920 x 1040 work area the window is 1440 x 780, offset by 240 and 130 from the work
    // area's corner.
    const LONG width = 3 * w / 4, height = 3 * h / 4;
    const LONG x = work.left + (w - width) / 2, y = work.top + (h - height) / 2;
    return RECT{x, y, x + width, y + height};
}

}  // namespace

DemoApp::DemoApp(HINSTANCE instance, const DemoOptions& options)
    : screenshotFile(options.screenshotFile), seconds(options.seconds), sceneSlot(findSceneSlot()),
      engine(createRenderEngine()) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    // windowProc is static; the pointer to this object, passed as the creation parameter below,
    // reaches it in WM_NCCREATE.
    windowClass.lpfnWndProc = &DemoApp::windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass)) throw std::runtime_error("Could not register the window class");

    const RECT rect = initialWindowRect();
    // A creation that fails after WM_NCCREATE has destroyed the window already, and WM_NCDESTROY
    // cleared its pointer to this object. From here on any throw destroys the window with its owner.
    window = OwnedWindow(CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, rect.left, rect.top,
                                         rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance,
                                         this));
    if (!window.get()) throw std::runtime_error("Could not create the window");

    // The presenter needs the window handle, so it can only be created once the window exists.
    presenter = createPresenter(window.get());
    RAWINPUTDEVICE mouse{};
    mouse.usUsagePage = 1;
    mouse.usUsage = 2;
    mouse.hwndTarget = window.get();
    // Raw mouse input gives fly mode relative motion while the cursor is clipped to a single
    // pixel.
    RegisterRawInputDevices(&mouse, 1, sizeof mouse);

    hudLabel = ::hudLabel(InstructionSetLevels[highestInstructionSetLevel()].displayName,
                          static_cast<int32_t>(engine->pool.workerCount()));
    // When seconds is positive the window appears without being activated.
    ShowWindow(window.get(), seconds > 0.0 ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);

    const double now = nowSeconds();
    sceneStart = now;
    lastStepTime = now;
    // All three clocks start at the same instant, so scene time begins near zero and the first
    // camera step has no large dt.
    rate.start = now;
}

// The order matters. Fly mode releases the cursor clip first. The engine then drains its frames
// while the presenter and window still exist. Finally the presenter is reset before the window it
// draws into is destroyed.
DemoApp::~DemoApp() {
    if (flyMode) leaveFlyMode();
    // Remaining tiles of frames in flight return at once; collect the frames.
    engine->abortFlag = true;
    while (engine->inFlight != 0) waitFrame(*engine);
    resetPresenter();
    destroyWindow();
}

void DemoApp::resetPresenter() { presenter.reset(); }

// Without its user data the window's WM_DESTROY goes to DefWindowProcW: no quit message.
void DemoApp::destroyWindow() { window.destroy(); }

void DemoApp::leaveFlyMode() {
    // Cleared first because ReleaseCapture below sends WM_CAPTURECHANGED, and that handler must
    // find fly mode already off so that it does not call back in.
    flyMode = false;
    ClipCursor(nullptr);
    ShowCursor(TRUE);
    if (window.get() && GetCapture() == window.get()) ReleaseCapture();
}

LRESULT CALLBACK DemoApp::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the creation parameter; storing it here lets every later message,
    // including WM_CREATE, reach handleMessage, while earlier ones go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    LRESULT result;
    if (auto* app = reinterpret_cast<DemoApp*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        result = app->handleMessage(window, message, wParam, lParam);
    else
        result = DefWindowProcW(window, message, wParam, lParam);
    // The window's last message: nothing may reach the application through it afterwards.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return result;
}

LRESULT DemoApp::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // Only the finished window ends the program: one whose creation fails posts no quit
            // message, which would dismiss the error box at once.
            if (hwnd == window.get()) {
                // forget drops the handle without destroying it, since the window is already being
                // destroyed; later calls to frameStep then find no window and return false.
                window.forget();
                PostQuitMessage(0);
            }
            return 0;
        case WM_KILLFOCUS:
            if (flyMode) leaveFlyMode();
            // Key-up messages stop arriving once focus is lost, so every key is marked released;
            // otherwise the free camera would keep moving.
            std::fill(std::begin(keyDown), std::end(keyDown), false);
            return 0;
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_ERASEBKGND:
            // Nonzero tells Windows the background is handled, so the default erase does not paint
            // over the client area.
            return 1;
        case WM_INPUT:
            handleRawInput(lParam);
            // WM_INPUT still goes on to DefWindowProcW after reading, as raw input expects.
            return DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_KEYDOWN:
            handleKeyDown(wParam, lParam);
            return 0;
        case WM_KEYUP:
            // Key codes of 256 or above fall outside keyDown and are ignored.
            if (wParam < 256) keyDown[wParam] = false;
            return 0;
        case WM_TIMER:
            // The modal size-move loop blocks the main loop; this timer keeps frames coming. An
            // error is kept for the main loop to rethrow.
            try {
                frameStep();
            } catch (...) {
                storedException = std::current_exception();
                KillTimer(hwnd, kSizeMoveTimer);
            }
            return 0;
        case WM_RBUTTONDOWN:
            enterFlyMode();
            return 0;
        case WM_RBUTTONUP:
            if (flyMode) leaveFlyMode();
            return 0;
        case WM_CAPTURECHANGED:
            // lParam names the window that gains capture; losing capture to any other window, or
            // to none, ends fly mode.
            if (reinterpret_cast<HWND>(lParam) != hwnd && flyMode) leaveFlyMode();
            return 0;
        case WM_ENTERSIZEMOVE:
            // A 1 ms timer makes the modal loop deliver WM_TIMER as often as it can, and each one
            // runs a frame step.
            SetTimer(hwnd, kSizeMoveTimer, 1, nullptr);
            return 0;
        case WM_EXITSIZEMOVE:
            KillTimer(hwnd, kSizeMoveTimer);
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Adopts the rectangle Windows suggests for the new DPI; frameStep then notices the
            // changed DPI and rebuilds the fonts.
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// F and F12 act only on the first press and ignore auto-repeat, which sets bit 30 of flags. Every
// key below 256 except Esc is then marked held, for frameStep to read.
void DemoApp::handleKeyDown(WPARAM key, LPARAM flags) {
    if (key >= 256) return;
    const bool repeat = (flags & (LPARAM{1} << 30)) != 0;
    switch (key) {
        case VK_ESCAPE:
            // DestroyWindow sends WM_DESTROY, whose handler forgets the window and posts the quit
            // message.
            if (window.get()) DestroyWindow(window.get());
            return;
        case 'R':
            flyCamera.active = false;  // the flight path takes over at the current scene time
            break;
        case 'F':
            if (!repeat) scaleController.toggleLock();
            break;
        case VK_F12:
            if (!repeat) screenshotRequested = true;
            break;
        default:
            break;
    }
    keyDown[key] = true;
}

void DemoApp::handleRawInput(LPARAM input) {
    RAWINPUT raw{};
    UINT size = sizeof raw;
    // A failed call returns (UINT)-1, and the message is then ignored.
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(input), RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) ==
        static_cast<UINT>(-1))
        return;
    // Only relative mouse motion turns the camera; devices that report absolute positions are
    // ignored.
    if (flyMode && raw.header.dwType == RIM_TYPEMOUSE && !(raw.data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE))
        flyCamera.look(raw.data.mouse.lLastX, raw.data.mouse.lLastY);
}

void DemoApp::enterFlyMode() {
    if (flyMode) return;
    // An active free camera keeps its pose, so entering fly mode again continues from where the
    // last flight stopped.
    if (!flyCamera.active) {
        // Free flight begins where the flight path was in the last submitted frame.
        const SceneCameraEntry sceneCamera = CompiledTargets[processorTargetLevel()].sceneCamera[sceneSlot];
        // Without a camera entry for this target and slot, fly mode is not entered.
        if (!sceneCamera) return;
        CameraPose pose{};
        sceneCamera(static_cast<float>(lastSubmitTime), &pose);
        flyCamera.startFrom(pose);
    }
    flyMode = true;
    SetCapture(window.get());
    GetCursorPos(&flyCursor);
    // The cursor is clipped to the one pixel it sits on, so it stays in place while raw input
    // still reports motion.
    const RECT clip{flyCursor.x, flyCursor.y, flyCursor.x + 1, flyCursor.y + 1};
    ClipCursor(&clip);
    ShowCursor(FALSE);
}

// A pending screenshot is handled first. The free camera then advances by the elapsed time, the
// presenter is matched to the client size and DPI, and one frame is submitted. A minimised or
// empty window stops right after the camera step.
bool DemoApp::frameStep() {
    if (!window.get()) return false;
    if (screenshotRequested) {
        screenshotRequested = false;
        takeScreenshot();
    }

    const double now = nowSeconds();
    const double previous = lastStepTime;
    lastStepTime = now;
    if (flyCamera.active) {
        // The cap keeps a stall from throwing the camera far: after a 0.5 s pause it moves only as
        // it would in 0.1 s.
        const double dt = std::min(0.1, now - previous);
        // Movement keys count only in fly mode, whereas Shift and Ctrl are read from keyDown
        // directly.
        auto key = [&](int code) { return flyMode && keyDown[code] ? 1.0f : 0.0f; };
        flyCamera.move(dt, key('W') - key('S'), key('D') - key('A'), key('E') - key('Q'), keyDown[VK_SHIFT],
                       keyDown[VK_CONTROL]);
    }

    RECT client{};
    GetClientRect(window.get(), &client);
    const int32_t w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0 || IsIconic(window.get())) return false;

    const UINT dpi = GetDpiForWindow(window.get());
    if (dpi != presenter->dpi) {
        presenter->dpi = dpi;
        createHudFonts(*presenter);
    }
    if (w != presenter->width || h != presenter->height) resizePresenter(*presenter, w, h);
    // Stored for the scale controller and the HUD; for example, 1280 x 720 gives 921600.
    windowPixels = static_cast<double>(h) * static_cast<double>(w);

    const RenderSize size = renderSize(w, h, scaleController.renderScale());
    FrameRequest request;
    request.sceneSlot = sceneSlot;
    request.instructionSetLevel = highestInstructionSetLevel();
    request.time = now - sceneStart;
    request.frameNumber = static_cast<int32_t>(frameCounter++);
    request.width = size.width;
    request.height = size.height;
    request.tileSubset = 1;
    request.resolutionX = static_cast<float>(size.width);
    request.resolutionY = static_cast<float>(size.height);
    request.adaptive = true;
    request.cameraOverride = flyCamera.active ? &flyCamera.pose : nullptr;
    submitFrame(*engine, request);
    // Recorded so that fly mode and screenshots start from the scene time of the newest submitted
    // frame.
    lastSubmitTime = request.time;

    // The older of two frames in flight is shown: a frame appears one step after its submission.
    if (engine->inFlight == 2) showFrame(waitFrame(*engine), now);
    return true;
}

// The frame's pixel count and busy time go to the scale controller and rate meter before the HUD
// is built, so the HUD's scale and rate already include this frame. A pending screenshot file is
// handed to one present only, after which the flag is cleared.
void DemoApp::showFrame(const FrameResult& frame, double now) {
    const double pixels = static_cast<double>(frame.width) * static_cast<double>(frame.height);
    scaleController.update(now, pixels, frame.busySeconds, windowPixels);
    rate.addFrame(now, pixels, frame.busySeconds);

    HudInputs hud;
    hud.rateLine = rate.line;
    hud.width = frame.width;
    hud.height = frame.height;
    hud.windowPixels = windowPixels;
    hud.locked = scaleController.locked;
    hud.label = hudLabel;
    hud.flyCameraActive = flyCamera.active;
    hud.flyMode = flyMode;
    hud.sceneSeconds = now - sceneStart;
    hud.status = status;
    hud.statusSeconds = now - statusTime;
    presentFrame(*presenter, frame, buildHudText(hud), screenshotOnPresent ? screenshotFile : std::nullopt);
    screenshotOnPresent = false;
}

// The still uses the scene time of the last submitted frame and the same camera override, so it
// matches the picture on screen. Success or failure is then shown as the HUD status.
void DemoApp::takeScreenshot() {
    // The frames in flight reach the window before the long still; errors here are not caught.
    while (engine->inFlight != 0) showFrame(waitFrame(*engine), nowSeconds());
    try {
        const std::vector<uint32_t> pixels =
            renderStill(*engine, sceneSlot, lastSubmitTime, flyCamera.active ? &flyCamera.pose : nullptr,
                        kScreenshotWidth, kScreenshotHeight, false);
        // Each name is created only if it is free, so no file that appears meanwhile is overwritten.
        const std::filesystem::path path =
            saveUnderFreeName(screenshotFolder(), localScreenshotTime(), [&](const std::filesystem::path& name) {
                return writeNewPng(name.wstring(), pixels.data(), kScreenshotWidth, kScreenshotHeight,
                                   kScreenshotWidth * 4);
            });
        status = screenshotSavedStatus(path);
    } catch (const std::exception&) {
        status = kScreenshotFailedStatus;
    }
    const double now = nowSeconds();
    statusTime = now;
    lastStepTime = now;  // the free camera does not jump by the time the still took
}
