/*
 * Checks the screenshot naming and folder helpers. screenshotBaseName builds a base name from a
 * local time. saveUnderFreeName adds " (2)", " (3)" and so on to that name until a save succeeds.
 * screenshotFolderFrom chooses between a given system folder and Pictures\Screenshots. Name tests
 * use FakeFolder to script which names exist and which are taken between the existence test and
 * the save, while disk tests use a real scratch folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screenshot_name.h"
#include "tests/scratch_folder.h"

namespace {

constexpr ScreenshotTime kJulyFourth = {2031, 7, 4, 18, 30, 5};
// The base is a fixed prefix, then the date with dashes, then the time as six digits with no
// separators.
const std::wstring kBase = L"Zendrel Pelmor 2031-07-04 183005";

TEST(ScreenshotName, BaseNameFromTheLocalTime) {
    EXPECT_EQ(screenshotBaseName(kJulyFourth), kBase);
    EXPECT_EQ(screenshotBaseName({987, 1, 2, 3, 4, 5}), L"Zendrel Pelmor 0987-01-02 030405");
    // Whatever the clock hands over still fits.
    EXPECT_EQ(screenshotBaseName({65535, 65535, 65535, 65535, 65535, 65535}),
              L"Zendrel Pelmor 65535-65535-65535 655356553565535");
}

// Saves into a set of names, as a folder would; a name in `sneakedIn` is taken by another program
// after the existence test and before the save.
struct FakeFolder {
    std::set<std::filesystem::path> files;
    std::set<std::filesystem::path> sneakedIn;
    std::vector<std::filesystem::path> saves;

    PathExists exists() {
        return [this](const std::filesystem::path& p) { return files.count(p) > 0; };
    }
    SaveAsNew save() {
        return [this](const std::filesystem::path& p) {
            saves.push_back(p);
            // A sneaked-in name goes into files first, so the insert that reports success returns
            // false, just as a save that finds the name taken does.
            if (sneakedIn.count(p)) files.insert(p);
            return files.insert(p).second;
        };
    }
};

TEST(ScreenshotName, CountsUpWhileTheNameIsTaken) {
    const std::filesystem::path folder = L"C:\\Users\\me\\Pictures\\Screenshots";
    FakeFolder fake;
    EXPECT_EQ(saveUnderFreeName(folder, kJulyFourth, fake.save(), fake.exists()), folder / (kBase + L".png"));
    EXPECT_EQ(saveUnderFreeName(folder, kJulyFourth, fake.save(), fake.exists()), folder / (kBase + L" (2).png"));
    fake.saves.clear();
    // After two saves, the third call finds ".png" and " (2).png" existing and skips them without
    // calling save, so the cleared log ends up holding one save only.
    EXPECT_EQ(saveUnderFreeName(folder, kJulyFourth, fake.save(), fake.exists()), folder / (kBase + L" (3).png"));
    const std::vector<std::filesystem::path> onlyFreeNamesSaved = {folder / (kBase + L" (3).png")};
    EXPECT_EQ(fake.saves, onlyFreeNamesSaved);
}

TEST(ScreenshotName, ANameTakenAfterTheExistenceTestIsSkipped) {
    const std::filesystem::path folder = L"C:\\shots";
    FakeFolder fake;
    fake.sneakedIn = {folder / (kBase + L".png"), folder / (kBase + L" (2).png")};
    EXPECT_EQ(saveUnderFreeName(folder, kJulyFourth, fake.save(), fake.exists()), folder / (kBase + L" (3).png"));
    // Save is called for ".png", " (2)" and " (3)": the existence test passed for the first two,
    // but their saves failed, so the search went on.
    EXPECT_EQ(fake.saves.size(), 3u);
}

TEST(ScreenshotName, AnErrorOfTheExistenceTestPassesThrough) {
    const PathExists failing = [](const std::filesystem::path& p) -> bool {
        throw std::filesystem::filesystem_error("exists", p, std::make_error_code(std::errc::permission_denied));
    };
    const SaveAsNew never = [](const std::filesystem::path&) -> bool {
        ADD_FAILURE() << "saved without a name test";
        return true;
    };
    // The exception from the existence test leaves saveUnderFreeName before any save, which the
    // never callback would report.
    EXPECT_THROW(saveUnderFreeName(L"C:\\x", kJulyFourth, never, failing), std::filesystem::filesystem_error);
}

TEST(ScreenshotName, SkipsFilesOnDisk) {
    const ScratchFolder folder;
    std::ofstream(folder.path / (kBase + L".png")) << "taken";
    std::ofstream(folder.path / (kBase + L" (2).png")) << "taken";
    std::vector<std::filesystem::path> saves;
    const SaveAsNew save = [&](const std::filesystem::path& p) {
        saves.push_back(p);
        return true;
    };
    // No existence test is passed in here, so the real file system is consulted and the two files
    // on disk are skipped.
    EXPECT_EQ(saveUnderFreeName(folder.path, kJulyFourth, save), folder.path / (kBase + L" (3).png"));
    EXPECT_EQ(saves.size(), 1u);
}

TEST(ScreenshotFolder, TheSystemsScreenshotsFolderComesFirst) {
    const ScratchFolder pictures;
    EXPECT_EQ(screenshotFolderFrom(L"D:\\Shots", pictures.path), L"D:\\Shots");
    EXPECT_FALSE(std::filesystem::exists(pictures.path / L"Screenshots")) << "Pictures is left alone";
}

TEST(ScreenshotFolder, WithoutOneScreenshotsInPicturesIsMade) {
    const ScratchFolder pictures;
    EXPECT_EQ(screenshotFolderFrom(std::nullopt, pictures.path), pictures.path / L"Screenshots");
    EXPECT_TRUE(std::filesystem::is_directory(pictures.path / L"Screenshots"));
    // Made once, found again.
    EXPECT_EQ(screenshotFolderFrom(std::nullopt, pictures.path), pictures.path / L"Screenshots");
}

TEST(ScreenshotFolder, FailsWhenNeitherFolderCanBeHad) {
    const ScratchFolder pictures;
    std::ofstream(pictures.path / L"Screenshots") << "a file, not a folder";
    // Both with no Pictures folder and with Screenshots blocked by a plain file, the same
    // runtime_error message must come out.
    const std::optional<std::filesystem::path> cases[] = {std::nullopt, pictures.path};
    for (const auto& picturesFolder : cases) {
        try {
            screenshotFolderFrom(std::nullopt, picturesFolder);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Could not find the Screenshots folder");
        }
    }
}

TEST(ScreenshotFolder, TheSystemGivesOne) {
    // Wine knows no Screenshots folder but a Pictures folder: either way there is one.
    const std::filesystem::path folder = screenshotFolder();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(folder.filename(), L"Screenshots");
}

TEST(ScreenshotStatus, NamesTheFileWithoutItsFolder) {
    EXPECT_EQ(screenshotSavedStatus(L"C:\\Users\\me\\Pictures\\Screenshots\\" + kBase + L" (2).png"),
              L"Screenshot saved: " + kBase + L" (2).png, in Pictures\\Screenshots");
    EXPECT_STREQ(kScreenshotFailedStatus, L"Could not save the screenshot");
}

}  // namespace
