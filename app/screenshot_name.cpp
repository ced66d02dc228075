#include "app/screenshot_name.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <stdexcept>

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

std::filesystem::path freeScreenshotPath(const std::filesystem::path& folder, const ScreenshotTime& time,
                                         const PathExists& exists) {
    const std::wstring base = screenshotBaseName(time);
    std::filesystem::path candidate = folder / (base + L".png");
    for (uint64_t n = 2; exists(candidate); ++n)
        candidate = folder / (base + L" (" + std::to_wstring(n) + L").png");
    return candidate;
}

std::filesystem::path screenshotPath() {
    PWSTR found = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Screenshots, KF_FLAG_CREATE, nullptr, &found))) {
        CoTaskMemFree(found);
        throw std::runtime_error("Could not find the Screenshots folder");
    }
    const std::filesystem::path folder(std::wstring{found});
    CoTaskMemFree(found);

    SYSTEMTIME local;
    GetLocalTime(&local);  // read once: only the counter differs between candidates
    const ScreenshotTime time{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return freeScreenshotPath(folder, time);
}

std::wstring screenshotSavedStatus(const std::filesystem::path& savedPath) {
    return L"Screenshot saved: " + savedPath.filename().wstring() + L", in Pictures\\Screenshots";
}
