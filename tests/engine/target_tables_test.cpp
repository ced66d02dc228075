/*
 * Checks the static target and scene tables: target names in record order, the six instruction set
 * levels, which scene slots have entry points, and the texture names and titles of the scene rows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/target_tables.h"

namespace {

// Index order matters because a target's index is compared with processor levels and used to look
// up its record.
TEST(TargetTables, TargetNamesInCompiledTargetOrder) {
    const char* expected[kTargetCount] = {"scalar", "sse2", "sse4", "avx", "avx2",
                                          "avx512skx", "avx512icl", "avx512spr"};
    for (int i = 0; i < kTargetCount; ++i) EXPECT_STREQ(TargetNames[i], expected[i]) << i;
}

TEST(TargetTables, InstructionSetLevelsAndDisplayNames) {
    const char* expected[kInstructionSetLevelCount] = {"Scalar", "SSE2", "SSE4.1", "AVX", "AVX2", "AVX-512"};
    for (int i = 0; i < kInstructionSetLevelCount; ++i) {
        EXPECT_EQ(InstructionSetLevels[i].level, i);
        EXPECT_STREQ(InstructionSetLevels[i].displayName, expected[i]);
    }
}

// Every slot other than kSceneSlotPelmor must be null in all three entry arrays of every record.
TEST(TargetTables, OnlySceneSlotTwoHasEntries) {
    for (int t = 0; t < kTargetCount; ++t) {
        const CompiledTarget& record = CompiledTargets[t];
        for (int slot = 0; slot < kSceneSlotCount; ++slot) {
            if (slot == kSceneSlotPelmor) continue;
            EXPECT_EQ(record.renderTile[slot], nullptr) << TargetNames[t] << " slot " << slot;
            EXPECT_EQ(record.renderTileAdaptive[slot], nullptr) << TargetNames[t] << " slot " << slot;
            EXPECT_EQ(record.sceneCamera[slot], nullptr) << TargetNames[t] << " slot " << slot;
        }
    }
}

// Counts the six entries that matter for the scene; a record with none passes, and one with only
// some of them fails.
TEST(TargetTables, EachRecordIsCompleteOrAllNull) {
    for (int t = 0; t < kTargetCount; ++t) {
        const CompiledTarget& r = CompiledTargets[t];
        const int present = (r.setUniforms != nullptr) + (r.bindTexture != nullptr) +
                            (r.clearTexture != nullptr) + (r.renderTile[kSceneSlotPelmor] != nullptr) +
                            (r.renderTileAdaptive[kSceneSlotPelmor] != nullptr) +
                            (r.sceneCamera[kSceneSlotPelmor] != nullptr);
        EXPECT_TRUE(present == 0 || present == 6) << TargetNames[t] << " has " << present << " of 6 entries";
    }
}

// Slots 2 and 3 are null, which leaves two texture slots with no named texture.
TEST(TargetTables, SceneRowTwoIsTheValley) {
    const SceneInfo& row = Scenes[kSceneSlotPelmor];
    EXPECT_STREQ(row.title, "Zendrel Pelmor");
    EXPECT_STREQ(row.textures[0], "TEXTURE_PELMOR_ROCK");
    EXPECT_STREQ(row.textures[1], "TEXTURE_PELMOR_SAND");
    EXPECT_EQ(row.textures[2], nullptr);
    EXPECT_EQ(row.textures[3], nullptr);
    EXPECT_TRUE(row.topDown);
}

TEST(TargetTables, OtherScenesNeverMatchTheValleyTitle) {
    std::set<std::string> titles;
    for (int slot = 0; slot < kSceneSlotCount; ++slot) {
        // A null title is asserted first, because comparing it as a string would read through a
        // null pointer.
        ASSERT_NE(Scenes[slot].title, nullptr) << slot;
        if (slot != kSceneSlotPelmor) {
            EXPECT_STRNE(Scenes[slot].title, "Zendrel Pelmor") << slot;
        }
        titles.insert(Scenes[slot].title);
    }
    // The set keeps only distinct titles, so its size equals the slot count only when no two
    // titles match.
    EXPECT_EQ(titles.size(), static_cast<size_t>(kSceneSlotCount));
}

}  // namespace
