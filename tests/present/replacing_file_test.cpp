/*
 * Checks ReplacingFile with two writers of one target at once. Each writer gets its own empty .tmp
 * file beside the target, and the target keeps its old bytes until one of them commits. A writer
 * that is dropped without committing leaves no file behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "present/replacing_file.h"
#include "tests/scratch_folder.h"

namespace {

void writeText(const std::filesystem::path& path, const char* text) { std::ofstream(path, std::ios::binary) << text; }

// Two writers of one target at once, as two programs saving the same picture would be.
TEST(ReplacingFileTest, EachWriterGetsATemporaryOfItsOwnAndTheTargetChangesOnlyOnCommit) {
    const ScratchFolder folder;
    const std::filesystem::path target = folder.path / "shot.png";
    writeText(target, "old");
    {
        ReplacingFile first(target);
        ReplacingFile second(target);
        ASSERT_TRUE(first.created());
        ASSERT_TRUE(second.created());
        EXPECT_NE(first.temporary().wstring(), second.temporary().wstring());
        for (const ReplacingFile* file : {&first, &second}) {
            const std::filesystem::path& temporary = file->temporary();
            EXPECT_EQ(temporary.parent_path().wstring(), target.parent_path().wstring())
                << "beside the target, on its disk";
            EXPECT_EQ(temporary.extension().wstring(), L".tmp") << "not taken for a picture";
            EXPECT_EQ(std::filesystem::file_size(temporary), 0u);
        }
        writeText(first.temporary(), "first");
        writeText(second.temporary(), "second");
        // Writing into both temporaries leaves the target's old bytes untouched.
        EXPECT_EQ(folder.contents().at(L"shot.png"), "old");

        EXPECT_TRUE(first.commit());
        // The commit puts the first writer's bytes in the target's place.
        EXPECT_EQ(folder.contents().at(L"shot.png"), "first");
    }  // the second is dropped
    const std::map<std::wstring, std::string> expected{{L"shot.png", "first"}};
    // Only shot.png is left, holding "first": the second writer's temporary went when it was
    // destroyed, and its bytes never reached the target.
    EXPECT_EQ(folder.contents(), expected);
}

}  // namespace
