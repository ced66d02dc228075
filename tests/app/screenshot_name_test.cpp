#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screenshot_name.h"
#include "tests/scratch_folder.h"

namespace {

constexpr ScreenshotTime kJulyFourth = {2031, 7, 4, 18, 30, 5};
const std::wstring kBase = L"Zendrel Pelmor 2031-07-04 183005";

TEST(ScreenshotName, BaseNameFromTheLocalTime) {
    EXPECT_EQ(screenshotBaseName(kJulyFourth), kBase);
    EXPECT_EQ(screenshotBaseName({987, 1, 2, 3, 4, 5}), L"Zendrel Pelmor 0987-01-02 030405");
    // Whatever the clock hands over still fits.
    EXPECT_EQ(screenshotBaseName({65535, 65535, 65535, 65535, 65535, 65535}),
              L"Zendrel Pelmor 65535-65535-65535 655356553565535");
}

TEST(ScreenshotName, CountsUpWhileTheNameIsTaken) {
    const std::filesystem::path folder = L"C:\\Users\\me\\Pictures\\Screenshots";
    std::set<std::filesystem::path> taken;
    std::vector<std::filesystem::path> asked;
    const PathExists exists = [&](const std::filesystem::path& p) {
        asked.push_back(p);
        return taken.count(p) > 0;
    };

    const std::filesystem::path first = freeScreenshotPath(folder, kJulyFourth, exists);
    EXPECT_EQ(first, folder / (kBase + L".png"));
    taken.insert(first);

    const std::filesystem::path second = freeScreenshotPath(folder, kJulyFourth, exists);
    EXPECT_EQ(second, folder / (kBase + L" (2).png"));
    taken.insert(second);

    asked.clear();
    const std::filesystem::path third = freeScreenshotPath(folder, kJulyFourth, exists);
    EXPECT_EQ(third, folder / (kBase + L" (3).png"));
    const std::vector<std::filesystem::path> expectedAsks = {folder / (kBase + L".png"),
                                                             folder / (kBase + L" (2).png"), third};
    EXPECT_EQ(asked, expectedAsks);
}

TEST(ScreenshotName, AnErrorOfTheExistenceTestPassesThrough) {
    const PathExists failing = [](const std::filesystem::path& p) -> bool {
        throw std::filesystem::filesystem_error("exists", p, std::make_error_code(std::errc::permission_denied));
    };
    EXPECT_THROW(freeScreenshotPath(L"C:\\x", kJulyFourth, failing), std::filesystem::filesystem_error);
}

TEST(ScreenshotName, SkipsFilesOnDisk) {
    const ScratchFolder folder;
    std::ofstream(folder.path / (kBase + L".png")) << "taken";
    std::ofstream(folder.path / (kBase + L" (2).png")) << "taken";
    EXPECT_EQ(freeScreenshotPath(folder.path, kJulyFourth), folder.path / (kBase + L" (3).png"));
}

TEST(ScreenshotName, PathInTheScreenshotsFolder) {
    std::filesystem::path path;
    try {
        path = screenshotPath();
    } catch (const std::runtime_error& e) {
        // Wine knows no Screenshots folder: F12 then reports that it could not save.
        EXPECT_STREQ(e.what(), "Could not find the Screenshots folder");
        GTEST_SKIP() << "no Screenshots folder on this system";
    }
    EXPECT_TRUE(std::filesystem::is_directory(path.parent_path())) << path;
    EXPECT_EQ(path.parent_path().filename(), L"Screenshots");
    const std::wstring name = path.filename().wstring();
    EXPECT_EQ(name.rfind(L"Zendrel Pelmor ", 0), 0u) << path;
    EXPECT_EQ(path.extension(), L".png");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ScreenshotStatus, NamesTheFileWithoutItsFolder) {
    EXPECT_EQ(screenshotSavedStatus(L"C:\\Users\\me\\Pictures\\Screenshots\\" + kBase + L" (2).png"),
              L"Screenshot saved: " + kBase + L" (2).png, in Pictures\\Screenshots");
    EXPECT_STREQ(kScreenshotFailedStatus, L"Could not save the screenshot");
}

}  // namespace
