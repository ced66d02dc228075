#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/cpu_features.h"
#include "engine/target_tables.h"
#include "tests/app/child_process.h"

// The shipped program's own check on this processor: it renders with the best kernel build the
// processor supports and must pass. Skipped where that build is not part of the program.
namespace {

using namespace child_process;

TEST(ProductCheck, TheProgramPassesItsCheckWithTheProcessorsBuild) {
    const int target = processorTargetLevel();
    if (!CompiledTargets[target].renderTileAdaptive[kSceneSlotPelmor])
        GTEST_SKIP() << "the program has no " << TargetNames[target] << " build";
    const std::filesystem::path folder = scratchFolder(L"product-check");
    const RunResult run = runProgram(besideTests(L"ZendrelPelmor.exe"), L"--check \"" + folder.wstring() + L"\"", 300);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.messageBox.empty()) << std::string(run.messageBox.begin(), run.messageBox.end());
    const std::vector<std::string> lines = readCrlfLines(folder / L"check.txt");
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    EXPECT_EQ(lines[0].rfind(std::string("Target ") + TargetNames[target] + ", ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[5], "PASS");
    EXPECT_EQ(run.exitCode, 0u);
}

}  // namespace
