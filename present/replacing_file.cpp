#include "present/replacing_file.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

namespace {

// Names tried before giving up; one is taken only when an earlier process with the same id left
// its temporary behind.
constexpr int kNameAttempts = 100;

// Creates an empty file under a name no file has yet; returns an empty path when none could be made.
std::filesystem::path createTemporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    const std::wstring process = std::to_wstring(GetCurrentProcessId());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += L"." + process + L"-" + std::to_wstring(counter++) + L".tmp";
        const HANDLE file =
            CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return candidate;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

// Writes the file's data through to the disk, so that the move never puts a file whose bytes are
// not there yet in the old one's place.
bool flushToDisk(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return flushed;
}

}  // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target)
    : target(std::move(target)), temporaryPath(createTemporaryBeside(this->target)) {}

ReplacingFile::~ReplacingFile() {
    if (created()) DeleteFileW(temporaryPath.c_str());
}

bool ReplacingFile::commit() {
    if (!created()) return false;
    const bool moved = flushToDisk(temporaryPath) &&
                       MoveFileExW(temporaryPath.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!moved) DeleteFileW(temporaryPath.c_str());
    temporaryPath.clear();
    return moved;
}
