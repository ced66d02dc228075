#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/wic_image.h"

// Runs the program (linked with the kernel stand-ins) as a child process, the way a user or a
// script would, and looks at what it leaves behind.
namespace {

namespace fs = std::filesystem;

fs::path programPath() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / L"ZendrelPelmorStub.exe";
}

fs::path scratchFolder(const wchar_t* name) {
    const fs::path folder = fs::temp_directory_path() / L"zendrel-program-test" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::wstring messageBox;  // text of an error box the program showed, if any
    bool finished = false;
};

// Reads and closes the program's error box, so the program can go on to exit.
bool closeErrorBox(DWORD processId, std::wstring& text) {
    struct Search { DWORD pid; HWND box; } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            wchar_t cls[16] = {};
            GetClassNameW(window, cls, 16);
            if (pid == s->pid && std::wstring(cls) == L"#32770") {
                s->box = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.box) return false;
    wchar_t buffer[512] = {};
    // The box may be found before its text is in place: close it only once the text can be read.
    if (GetDlgItemTextW(search.box, 0xFFFF, buffer, 512) == 0) return false;
    text = buffer;
    PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    return true;
}

RunResult runProgram(const std::wstring& arguments, int timeoutSeconds) {
    std::wstring commandLine = L"\"" + programPath().wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    RunResult result;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "could not start " << programPath();
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        if (result.messageBox.empty()) closeErrorBox(process.dwProcessId, result.messageBox);
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    result.finished = std::chrono::steady_clock::now() <= deadline;
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = all.str(), line;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<no CRLF>");
    return lines;
}

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
};

TEST_F(ProgramTest, AnUnknownOptionShowsTheOptionErrorAndExitsWithOne) {
    for (const wchar_t* arguments : {L"--bogus 1", L"--seconds", L"-seconds 3", L"--Seconds 3"}) {
        const RunResult run = runProgram(arguments, 60);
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
    const RunResult run = runProgram(L"--seconds 3 --screenshot \"" + png.wstring() + L"\"", 120);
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
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    ASSERT_EQ(image.source->CopyPixels(nullptr, image.width * 4, static_cast<UINT>(pixels.size() * 4),
                                       reinterpret_cast<BYTE*>(pixels.data())),
              S_OK);
    // The stand-ins paint every tile in a colour of its own: the picture's lower half shows many.
    std::vector<uint32_t> seen;
    for (int y = image.height / 2; y < image.height; y += 7)
        for (int x = 0; x < image.width; x += 7) {
            const uint32_t c = pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    EXPECT_GT(seen.size(), 20u) << "the frame reached the window";
}

TEST_F(ProgramTest, CheckModeWritesItsReportAndImages) {
    const fs::path folder = scratchFolder(L"check") / L"nested" / L"deeper";
    const RunResult run = runProgram(L"--check \"" + folder.wstring() + L"\" --seconds 1", 120);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<std::string> lines = readLines(folder / L"check.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("Target ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", 640 x 360 at 30 s"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[5], "PASS");
    for (const wchar_t* name : {L"own.png", L"passed.png", L"flown.png"}) EXPECT_TRUE(fs::exists(folder / name)) << name;

    // A second run replaces the report rather than appending to it.
    runProgram(L"--check \"" + folder.wstring() + L"\"", 120);
    EXPECT_EQ(readLines(folder / L"check.txt").size(), 6u);
}

}  // namespace
