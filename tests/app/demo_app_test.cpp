#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "app/demo_app.h"
#include "app/screenshot_name.h"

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

TEST_F(DemoAppTest, HoldingF12TakesOneScreenshot) {
    key(WM_KEYDOWN, VK_F12);
    key(WM_KEYDOWN, VK_F12, kRepeatBit);
    EXPECT_TRUE(app->screenshotPending());
    EXPECT_TRUE(app->frameStep());
    EXPECT_FALSE(app->screenshotPending());
    key(WM_KEYDOWN, VK_F12, kRepeatBit);
    EXPECT_FALSE(app->screenshotPending()) << "a held key does not ask again";
    // Whether the save worked depends on the system's Screenshots folder; either way it reports.
    EXPECT_FALSE(app->statusText().empty());
    key(WM_KEYUP, VK_F12);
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
