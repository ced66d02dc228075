#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Local date and time as the system clock gives it (SYSTEMTIME's fields).
struct ScreenshotTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

// Whether a file name is taken.
using PathExists = std::function<bool(const std::filesystem::path&)>;

// std::filesystem::exists: throws std::filesystem::filesystem_error ("exists") when the file
// system reports anything other than a missing file.
bool fileExists(const std::filesystem::path& path);

// "Zendrel Pelmor 2031-07-04 183005"
std::wstring screenshotBaseName(const ScreenshotTime& time);

// The first free name in the folder: the base name with ".png", else with " (2).png",
// " (3).png" and so on.
std::filesystem::path freeScreenshotPath(const std::filesystem::path& folder, const ScreenshotTime& time,
                                         const PathExists& exists = fileExists);

// A free name in the user's Screenshots folder (created if missing) for the current local time.
// Throws std::runtime_error "Could not find the Screenshots folder".
std::filesystem::path screenshotPath();

// The HUD status after F12: "Screenshot saved: <file name>, in Pictures\Screenshots".
std::wstring screenshotSavedStatus(const std::filesystem::path& savedPath);

// The HUD status when the still, the file name or the PNG failed.
inline constexpr wchar_t kScreenshotFailedStatus[] = L"Could not save the screenshot";
