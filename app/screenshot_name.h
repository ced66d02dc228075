#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// Saves the picture under a name only if no file has that name yet; false when one has.
using SaveAsNew = std::function<bool(const std::filesystem::path&)>;

// std::filesystem::exists: throws std::filesystem::filesystem_error ("exists") when the file
// system reports anything other than a missing file.
bool fileExists(const std::filesystem::path& path);

// "Zendrel Pelmor 2031-07-04 183005"
std::wstring screenshotBaseName(const ScreenshotTime& time);

// Saves under the first free name in the folder: the base name with ".png", else with " (2).png",
// " (3).png" and so on. A name is skipped when a file has it, also when another program made that
// file between the existence test and the save. Returns the name saved under.
std::filesystem::path saveUnderFreeName(const std::filesystem::path& folder, const ScreenshotTime& time,
                                        const SaveAsNew& save, const PathExists& exists = fileExists);

// The clock's local time, read once per screenshot.
ScreenshotTime localScreenshotTime();

// Where F12 saves: the system's Screenshots folder, or where the system knows none, the
// Screenshots folder in the user's Pictures (where Windows keeps it too), created if missing.
// Throws std::runtime_error "Could not find the Screenshots folder".
std::filesystem::path screenshotFolder();

// The choice screenshotFolder makes, given the two known folders the system could give.
std::filesystem::path screenshotFolderFrom(const std::optional<std::filesystem::path>& screenshots,
                                           const std::optional<std::filesystem::path>& pictures);

// The HUD status after F12: "Screenshot saved: <file name>, in Pictures\Screenshots".
std::wstring screenshotSavedStatus(const std::filesystem::path& savedPath);

// The HUD status when the still, the file name or the PNG failed.
inline constexpr wchar_t kScreenshotFailedStatus[] = L"Could not save the screenshot";
