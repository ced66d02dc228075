#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/demo_app.h"
#include "tests/app/pose_matchers.h"
#include "tests/engine/stub_targets.h"
#include "tests/present/png_reader.h"

// A real application window, linked with the kernel stand-ins, driven by window messages the
// way the keyboard would drive it. One window class per process: the suite shares one DemoApp.
namespace {

constexpr LPARAM kRepeatBit = LPARAM{1} << 30;

class DemoAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        DemoOptions options;
        options.seconds = 60;  // shown without activation
        app = new DemoApp(GetModuleHandleW(nullptr), options);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }

    static LRESULT key(UINT message, WPARAM code, LPARAM flags = 0) {
        return SendMessageW(app->windowHandle(), message, code, flags);
    }

    // Dispatches the thread's messages for a while, as the system's modal loops do; runs no frame
    // step of its own.
    static void pumpMessages(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            MSG message;
            // A 1 ms timer keeps the queue from ever running dry.
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            } else {
                Sleep(1);
            }
        }
    }

    // Frame steps a little apart, so that the free camera's clock moves.
    static void steps(int count) {
        for (int i = 0; i < count; ++i) {
            Sleep(15);
            ASSERT_TRUE(app->frameStep());
        }
    }

    static DemoApp* app;
};
DemoApp* DemoAppTest::app = nullptr;

TEST_F(DemoAppTest, FramesRunWhileTheWindowIsShown) {
    ASSERT_NE(app->windowHandle(), nullptr);
    EXPECT_TRUE(app->frameStep());
    EXPECT_TRUE(app->frameStep());
    EXPECT_TRUE(app->frameStep());
}

TEST_F(DemoAppTest, HoldingFTogglesTheLockOnceAndUnlockingRestoresFullScale) {
    ASSERT_FALSE(app->scale().locked);
    key(WM_KEYDOWN, 'F');
    key(WM_KEYDOWN, 'F', kRepeatBit);
    key(WM_KEYDOWN, 'F', kRepeatBit);
    EXPECT_TRUE(app->scale().locked);
    key(WM_KEYUP, 'F');
    key(WM_KEYDOWN, 'F');
    EXPECT_FALSE(app->scale().locked);
    EXPECT_EQ(app->scale().scale, 1.0f);
    key(WM_KEYUP, 'F');
}

// Where F12 must save: the system's Screenshots folder, or, where the system knows none (Wine),
// Screenshots in the user's Pictures.
std::filesystem::path expectedScreenshotsFolder() {
    for (const KNOWNFOLDERID* id : {&FOLDERID_Screenshots, &FOLDERID_Pictures}) {
        PWSTR found = nullptr;
        const HRESULT result = SHGetKnownFolderPath(*id, 0, nullptr, &found);
        std::filesystem::path folder = SUCCEEDED(result) && found ? std::filesystem::path(found) : L"";
        CoTaskMemFree(found);
        if (!folder.empty()) return id == &FOLDERID_Pictures ? folder / L"Screenshots" : folder;
    }
    return {};
}

std::set<std::filesystem::path> screenshotsIn(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().filename().wstring().rfind(L"Zendrel Pelmor ", 0) == 0) files.insert(entry.path());
    return files;
}

TEST_F(DemoAppTest, HoldingF12SavesOneFullSizeStillInTheScreenshotsFolder) {
    const std::filesystem::path folder = expectedScreenshotsFolder();
    ASSERT_FALSE(folder.empty()) << "the system knows neither a Screenshots nor a Pictures folder";
    const std::set<std::filesystem::path> before = screenshotsIn(folder);

    key(WM_KEYDOWN, VK_F12);
    key(WM_KEYDOWN, VK_F12, kRepeatBit);
    EXPECT_TRUE(app->screenshotPending());
    EXPECT_TRUE(app->frameStep());
    EXPECT_FALSE(app->screenshotPending());
    key(WM_KEYDOWN, VK_F12, kRepeatBit);
    EXPECT_FALSE(app->screenshotPending()) << "a held key does not ask again";
    key(WM_KEYUP, VK_F12);

    std::vector<std::filesystem::path> added;
    for (const std::filesystem::path& file : screenshotsIn(folder))
        if (!before.count(file)) added.push_back(file);
    ASSERT_EQ(added.size(), 1u) << "one press, one file";
    const std::filesystem::path saved = added.front();
    EXPECT_EQ(app->statusText(),
              L"Screenshot saved: " + saved.filename().wstring() + L", in Pictures\\Screenshots");

    const Picture picture = readPng(saved);
    EXPECT_EQ(picture.width, 3840);
    EXPECT_EQ(picture.height, 2160);
    // The stand-ins paint each 16 × 16 tile in a colour of its own: the still holds the scene.
    EXPECT_NE(picture.at(8, 8), picture.at(8 + 16, 8));
    std::filesystem::remove(saved);
}

TEST_F(DemoAppTest, TheRightButtonFliesOnFromTheFlightPathAndRReturnsToIt) {
    ASSERT_TRUE(app->frameStep());
    ASSERT_FALSE(app->flyCameraActive());
    key(WM_RBUTTONDOWN, MK_RBUTTON);
    EXPECT_TRUE(app->inFlyMode());
    ASSERT_TRUE(app->flyCameraActive());
    // The picture does not jump: free flight begins at the last submitted frame's pose.
    expectPoseNear(app->flyCameraPose(), stub::flightPose(static_cast<float>(app->lastSubmittedSceneTime())), 1e-5f);
    EXPECT_EQ(GetCapture(), app->windowHandle());

    // W moves the camera forward while the button is held.
    const CameraPose start = app->flyCameraPose();
    key(WM_KEYDOWN, 'W');
    steps(5);
    key(WM_KEYUP, 'W');
    const CameraPose& moved = app->flyCameraPose();
    float along = 0.0f;
    for (int i = 0; i < 3; ++i) along += (moved.position[i] - start.position[i]) * start.forward[i];
    EXPECT_GT(along, 0.0f);

    // Releasing the button leaves fly mode; the free camera stays until R.
    key(WM_RBUTTONUP, 0);
    EXPECT_FALSE(app->inFlyMode());
    EXPECT_TRUE(app->flyCameraActive());
    EXPECT_NE(GetCapture(), app->windowHandle());
    key(WM_KEYDOWN, 'R');
    key(WM_KEYUP, 'R');
    EXPECT_FALSE(app->flyCameraActive());

    // The next flight starts again from the flight path, not from where the last one ended.
    steps(2);
    key(WM_RBUTTONDOWN, MK_RBUTTON);
    expectPoseNear(app->flyCameraPose(), stub::flightPose(static_cast<float>(app->lastSubmittedSceneTime())), 1e-5f);
    // R works while the button is still held; fly mode lasts until the button is released.
    key(WM_KEYDOWN, 'R');
    key(WM_KEYUP, 'R');
    EXPECT_FALSE(app->flyCameraActive());
    EXPECT_TRUE(app->inFlyMode());
    key(WM_RBUTTONUP, 0);
    EXPECT_FALSE(app->inFlyMode());
}

TEST_F(DemoAppTest, AMinimisedWindowDoesNoWork) {
    const HWND window = app->windowHandle();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    const uint32_t before = app->framesSubmitted();
    EXPECT_FALSE(app->frameStep());
    EXPECT_FALSE(app->frameStep());
    EXPECT_EQ(app->framesSubmitted(), before);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    ASSERT_FALSE(IsIconic(window));
    EXPECT_TRUE(app->frameStep());
    EXPECT_EQ(app->framesSubmitted(), before + 1);
}

TEST_F(DemoAppTest, FramesKeepComingWhileTheWindowIsDraggedAndStopAfterwards) {
    const HWND window = app->windowHandle();
    // The system's modal size-move loop dispatches messages but runs no step of the main loop.
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    const uint32_t atStart = app->framesSubmitted();
    for (int i = 0; i < 100 && app->framesSubmitted() <= atStart + 2; ++i) pumpMessages(std::chrono::milliseconds(100));
    EXPECT_GT(app->framesSubmitted(), atStart + 2) << "the 1 ms timer runs frame steps";
    EXPECT_FALSE(app->storedException);
    SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    pumpMessages(std::chrono::milliseconds(50));  // a timer message already queued may still come
    const uint32_t atEnd = app->framesSubmitted();
    pumpMessages(std::chrono::milliseconds(300));
    EXPECT_EQ(app->framesSubmitted(), atEnd) << "the timer stops with the drag";
}

TEST_F(DemoAppTest, ADpiChangeTakesTheSuggestedRectangle) {
    const HWND window = app->windowHandle();
    RECT old{};
    GetWindowRect(window, &old);
    RECT suggested{old.left + 10, old.top + 20, old.left + 10 + 900, old.top + 20 + 600};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(now.right - now.left, 900);
    EXPECT_EQ(now.bottom - now.top, 600);
    EXPECT_TRUE(app->frameStep()) << "frames go on at the new size";
    EXPECT_TRUE(app->frameStep());
}

TEST_F(DemoAppTest, LosingFocusReleasesEveryKey) {
    for (WPARAM code : {WPARAM{'W'}, WPARAM{VK_SHIFT}, WPARAM{'Q'}}) key(WM_KEYDOWN, code);
    EXPECT_TRUE(app->keyIsDown('W'));
    EXPECT_TRUE(app->keyIsDown(VK_SHIFT));
    key(WM_KEYUP, 'Q');
    EXPECT_FALSE(app->keyIsDown('Q'));
    key(WM_KILLFOCUS, 0);
    EXPECT_FALSE(app->keyIsDown('W'));
    EXPECT_FALSE(app->keyIsDown(VK_SHIFT));
    key(WM_KEYDOWN, 300);  // codes beyond the table are ignored
    key(WM_KEYUP, 300);
}

TEST_F(DemoAppTest, EscapeClosesTheWindowAndFramesStop) {
    key(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(app->windowHandle(), nullptr);
    EXPECT_FALSE(app->frameStep());
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) quit |= message.message == WM_QUIT && message.wParam == 0;
    EXPECT_TRUE(quit) << "closing posts the quit message with 0";
}

}  // namespace
