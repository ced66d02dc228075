/*
 * Names and places screenshots. knownFolder and screenshotFolderFrom choose the folder, and
 * screenshotBaseName turns a local time into the base name. saveUnderFreeName then tries numbered
 * variants of that name until the existence test calls a name free and the save callback succeeds
 * on it. The status texts are built from the saved path's file name alone.
 */
#include "app/screenshot_name.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <stdexcept>
#include <system_error>

namespace {

// Returns the folder the shell gives for the id, created when missing because of KF_FLAG_CREATE,
// or nothing when the call fails; the shell's string is freed in both cases.
std::optional<std::filesystem::path> knownFolder(REFKNOWNFOLDERID id) {
    PWSTR found = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &found);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && found) folder = std::filesystem::path(std::wstring{found});
    CoTaskMemFree(found);
    return folder;
}

}  // namespace

bool fileExists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

std::wstring screenshotBaseName(const ScreenshotTime& time) {
    // Six 16-bit fields fit the buffer whatever their values.
    wchar_t buffer[64];
    const int written = std::swprintf(buffer, sizeof buffer / sizeof buffer[0],
                                      L"Zendrel Pelmor %04u-%02u-%02u %02u%02u%02u", unsigned{time.year},
                                      unsigned{time.month}, unsigned{time.day}, unsigned{time.hour},
                                      unsigned{time.minute}, unsigned{time.second});
    return std::wstring(buffer, static_cast<size_t>(written));
}

std::filesystem::path saveUnderFreeName(const std::filesystem::path& folder, const ScreenshotTime& time,
                                        const SaveAsNew& save, const PathExists& exists) {
    const std::wstring base = screenshotBaseName(time);
    std::filesystem::path candidate = folder / (base + L".png");
    // A name is passed over when the existence test finds it, or when the save reports it already
    // taken: with base.png and base (2).png present, the loop saves base (3).png. An exception
    // from either callback ends the search.
    for (uint64_t n = 2; exists(candidate) || !save(candidate); ++n)
        candidate = folder / (base + L" (" + std::to_wstring(n) + L").png");
    return candidate;
}

ScreenshotTime localScreenshotTime() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    return ScreenshotTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

std::filesystem::path screenshotFolderFrom(const std::optional<std::filesystem::path>& screenshots,
                                           const std::optional<std::filesystem::path>& pictures) {
    if (screenshots) return *screenshots;
    if (pictures) {
        const std::filesystem::path folder = *pictures / L"Screenshots";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The Pictures subfolder is accepted only when creating it reported no error and it is a
        // directory afterwards; otherwise the throw below follows.
        if (!error && std::filesystem::is_directory(folder, error)) return folder;
    }
    throw std::runtime_error("Could not find the Screenshots folder");
}

std::filesystem::path screenshotFolder() {
    std::optional<std::filesystem::path> screenshots = knownFolder(FOLDERID_Screenshots);
    // Asked for only when needed: some systems (Wine) know Pictures but no Screenshots folder.
    return screenshotFolderFrom(screenshots, screenshots ? std::nullopt : knownFolder(FOLDERID_Pictures));
}

std::wstring screenshotSavedStatus(const std::filesystem::path& savedPath) {
    return L"Screenshot saved: " + savedPath.filename().wstring() + L", in Pictures\\Screenshots";
}
