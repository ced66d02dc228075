#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs one of the project's programs as a child process, as a user or a script would, and reads
// and closes an error box it shows, so that it can go on to exit.
namespace child_process {

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::wstring messageBox;  // text of an error box the program showed, if any
    bool finished = false;    // false when the time limit ended it
};

// A program built next to the test programs' folder (the product) or in it (test programs).
std::filesystem::path besideTests(const wchar_t* fileName);
std::filesystem::path inTests(const wchar_t* fileName);

// An empty scratch folder under the temporary folder.
std::filesystem::path scratchFolder(const wchar_t* name);

// Called about every 50 ms while the program runs, with its process id.
using WhileRunning = std::function<void(DWORD processId)>;

RunResult runProgram(const std::filesystem::path& program, const std::wstring& arguments, int timeoutSeconds,
                     const WhileRunning& whileRunning = {});

// The program's visible top-level window of a class, or null.
HWND findProgramWindow(DWORD processId, const wchar_t* className);

// The lines of a text file whose lines end in CR LF; a last line without one is marked.
std::vector<std::string> readCrlfLines(const std::filesystem::path& path);

}  // namespace child_process
