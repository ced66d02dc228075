/*
 * Runs a project program as a child process and watches it. runProgram polls every 50 ms, reads
 * and dismisses the first readable error box, calls an optional callback, and kills the process at
 * the deadline. Window lookups enumerate top-level windows by owning process and class name.
 * readCrlfLines splits a report on CR LF.
 */
#include "tests/app/child_process.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace child_process {

namespace fs = std::filesystem;

namespace {

fs::path testsFolder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
}

HWND findWindowOfClass(DWORD processId, const wchar_t* className, bool visibleOnly) {
    // EnumWindows takes a plain callback, so the search state is passed through the LPARAM, and
    // the captureless lambda converts to the needed function pointer.
    struct Search { DWORD pid; const wchar_t* className; bool visibleOnly; HWND found; } search{processId, className, visibleOnly, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            wchar_t cls[64] = {};
            // Longer class names are cut to 63 characters and so never match.
            GetClassNameW(window, cls, 64);
            if (pid == s->pid && std::wstring(cls) == s->className && (!s->visibleOnly || IsWindowVisible(window))) {
                s->found = window;
                // Returning FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Reads and closes the program's error box once its text can be read.
bool closeErrorBox(DWORD processId, std::wstring& text) {
    // #32770 is the system's dialog class, which message boxes use.
    const HWND box = findWindowOfClass(processId, L"#32770", false);
    if (!box) return false;
    wchar_t buffer[512] = {};
    // The box may be found before its text is in place: close it only once the text can be read.
    if (GetDlgItemTextW(box, 0xFFFF, buffer, 512) == 0) return false;
    text = buffer;
    // Posting IDOK closes the box as if OK were pressed, without waiting on the child's thread.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
}

}  // namespace

fs::path besideTests(const wchar_t* fileName) { return testsFolder().parent_path() / fileName; }
fs::path inTests(const wchar_t* fileName) { return testsFolder() / fileName; }

fs::path scratchFolder(const wchar_t* name) {
    const fs::path folder = fs::temp_directory_path() / L"zendrel-program-test" / name;
    // Removes whatever an earlier run left, so the folder starts empty.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

HWND findProgramWindow(DWORD processId, const wchar_t* className) {
    return findWindowOfClass(processId, className, true);
}

RunResult runProgram(const fs::path& program, const std::wstring& arguments, int timeoutSeconds,
                     const WhileRunning& whileRunning) {
    // The program path is quoted so a path containing spaces stays one argument.
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    RunResult result;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        // Only the first box is read; once messageBox holds text, no further box is looked for.
        if (result.messageBox.empty()) closeErrorBox(process.dwProcessId, result.messageBox);
        if (whileRunning) whileRunning(process.dwProcessId);
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(process.hProcess, 99);
            // Waits for the kill to complete, so the exit code read below is 99.
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    // The clock is checked after the loop, so a process that exits just past the deadline also
    // counts as not finished.
    result.finished = std::chrono::steady_clock::now() <= deadline;
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::vector<std::string> readCrlfLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    const std::string text = all.str();
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // A trailing piece without CR LF is kept with "<no CRLF>" appended, so a test sees the missing
    // ending. An empty file gives no lines.
    if (start < text.size()) lines.push_back(text.substr(start) + "<no CRLF>");
    return lines;
}

}  // namespace child_process
