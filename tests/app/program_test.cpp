/*
 * Runs the program's stub build as a child process with real command lines. It checks the exit
 * code, any message box text and the files the run leaves. One test decodes the saved screenshot
 * and counts distinct colours. Another minimises the window as soon as it shows and expects the
 * timed run to end anyway with no file written. The check-mode test reads the six-line report and
 * the images beside it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/wic_image.h"
#include "tests/app/child_process.h"

// Runs the program (linked with the kernel stand-ins) as a child process, the way a user or a
// script would, and looks at what it leaves behind.
namespace {

using namespace child_process;
namespace fs = std::filesystem;

// Runs the executable found in the tests folder with the given argument string. When whileRunning
// is given it receives the child's process ID, which the minimise test uses to find and minimise
// the window.
RunResult runStub(const std::wstring& arguments, int timeoutSeconds, const WhileRunning& whileRunning = {}) {
    return runProgram(inTests(L"ZendrelPelmorStub.exe"), arguments, timeoutSeconds, whileRunning);
}

class ProgramTest : public ::testing::Test {
protected:
    // The image decoding uses WIC, which needs COM on the calling thread, so COM is initialised
    // once for the whole suite.
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
};

TEST_F(ProgramTest, AnUnknownOptionShowsTheOptionErrorAndExitsWithOne) {
    // An unknown name, a name with no value, a single dash and the wrong case each fail parsing.
    // The program shows the parser's message in a message box and exits with 1.
    for (const wchar_t* arguments : {L"--bogus 1", L"--seconds", L"-seconds 3", L"--Seconds 3"}) {
        const RunResult run = runStub(arguments, 60);
        EXPECT_TRUE(run.finished) << arguments;
        EXPECT_EQ(run.exitCode, 1u) << arguments;
        EXPECT_EQ(run.messageBox,
                  L"Unknown option; the demo takes --check <folder>, --seconds <n> and --screenshot <png>, for testing")
            << arguments;
    }
}

TEST_F(ProgramTest, ATimedRunWritesTheLastFrameWithItsHudAndExitsWithZero) {
    const fs::path folder = scratchFolder(L"seconds");
    const fs::path png = folder / L"last frame.png";
    const RunResult run = runStub(L"--seconds 3 --screenshot \"" + png.wstring() + L"\"", 120);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.messageBox.empty()) << std::string(run.messageBox.begin(), run.messageBox.end());
    ASSERT_TRUE(fs::exists(png));

    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DecodedImage image = decodeImageFromMemory(bytes.data(), bytes.size());
    ASSERT_EQ(image.status, S_OK);
    EXPECT_GT(image.width, 100);
    EXPECT_GT(image.height, 100);
    // The row stride is width × 4 bytes and the buffer size is pixels × 4, so each pixel lands in
    // one 32-bit value.
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    ASSERT_EQ(image.source->CopyPixels(nullptr, image.width * 4, static_cast<UINT>(pixels.size() * 4),
                                       reinterpret_cast<BYTE*>(pixels.data())),
              S_OK);
    // The stand-ins paint every tile in a colour of its own: the picture's lower half shows many.
    std::vector<uint32_t> seen;
    // Samples every seventh pixel both ways over the lower half and ignores the top byte. More
    // than 20 distinct colours means a rendered frame reached the image rather than a blank
    // window.
    for (int y = image.height / 2; y < image.height; y += 7)
        for (int x = 0; x < image.width; x += 7) {
            const uint32_t c = pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    EXPECT_GT(seen.size(), 20u) << "the frame reached the window";
}

TEST_F(ProgramTest, ATimedRunEndsWhileItsWindowIsMinimisedAndWritesNothing) {
    const fs::path folder = scratchFolder(L"minimised");
    const fs::path png = folder / L"never.png";
    constexpr double kLimit = 8.0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point shownAt{}, minimisedAt{};
    // Minimised as the user would from the title bar, as soon as the window shows; the scene clock
    // starts at about that moment.
    const auto minimise = [&](DWORD processId) {
        const HWND window = findProgramWindow(processId, L"ZendrelPelmorDemo");
        if (!window) return;
        // Only the first sighting records shownAt and posts the minimise command, so later calls
        // do not send it again. minimisedAt is recorded the first time IsIconic reports the window
        // minimised.
        if (shownAt == Clock::time_point{}) {
            shownAt = Clock::now();
            PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        if (minimisedAt == Clock::time_point{} && IsIconic(window)) minimisedAt = Clock::now();
    };
    const RunResult run = runStub(L"--seconds 8 --screenshot \"" + png.wstring() + L"\"", 120, minimise);

    ASSERT_NE(minimisedAt, Clock::time_point{}) << "the window was never seen minimised";
    // Minimising within 4 s of showing leaves at least half of the 8 s limit to run out while
    // minimised.
    ASSERT_LT(std::chrono::duration<double>(minimisedAt - shownAt).count(), kLimit / 2)
        << "minimised too late to be sure the limit ran out while minimised";
    EXPECT_TRUE(run.finished) << "the run went on past its limit";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.messageBox.empty()) << std::string(run.messageBox.begin(), run.messageBox.end());
    EXPECT_FALSE(fs::exists(png)) << "no frame is shown while minimised, so none is written";
}

TEST_F(ProgramTest, CheckModeWritesItsReportAndImages) {
    // The report goes two folders below the scratch folder.
    const fs::path folder = scratchFolder(L"check") / L"nested" / L"deeper";
    const RunResult run = runStub(L"--check \"" + folder.wstring() + L"\" --seconds 1", 120);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<std::string> lines = readCrlfLines(folder / L"check.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("Target ", 0), 0u) << lines[0];
    // The report states the size and scene time it checked, 640 × 360 at 30 s, even though this
    // run passes --seconds 1.
    EXPECT_NE(lines[0].find(", 640 x 360 at 30 s"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[5], "PASS");
    for (const wchar_t* name : {L"own.png", L"passed.png", L"flown.png"}) EXPECT_TRUE(fs::exists(folder / name)) << name;

    // A second run replaces the report rather than appending to it.
    runStub(L"--check \"" + folder.wstring() + L"\"", 120);
    EXPECT_EQ(readCrlfLines(folder / L"check.txt").size(), 6u);
}

}  // namespace
