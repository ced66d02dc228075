// The 8×8 block store shared by the AVX, AVX2, avx512skx and avx512icl builds.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/targets/common/block_store_8x8.h"

namespace {

// Fill value for every word of the frame; a word still holding it after the store was never
// written.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

// A frame of `rows` rows, `pitch` bytes apart, with the block stored at (column 4, row 2).
struct StoredFrame {
    std::vector<uint32_t> words;
    // The pitch in whole 32-bit pixels, truncated: 1030 bytes gives 257.
    int64_t pitchWords;
    uint32_t at(int column, int row) const { return words[row * pitchWords + column]; }
};

StoredFrame storeIndices(int64_t pitchBytes) {
    // Twelve rows cover the eight block rows (2 to 9) plus margin above and below, and the 16
    // spare words keep the last row's columns in range when the pitch is small.
    StoredFrame f{std::vector<uint32_t>(12 * (pitchBytes / 4) + 16, kUntouched), pitchBytes / 4};
    uint32_t packed[64];
    // Each packed element holds its own index, so a stored word names where it came from.
    for (uint32_t i = 0; i < 64; ++i) packed[i] = i;
    zp_block_store::storeBlock8x8(f.words.data() + 2 * f.pitchWords + 4, pitchBytes, packed);
    return f;
}

// Row 0 of the block is the first row written, at the lowest address (frame row 2).
TEST(BlockStore8x8, RowsFromTheBottomReadThePassAndLaneTable) {
    const StoredFrame f = storeIndices(256);
    const uint32_t row0[8] = {0, 48, 3, 51, 4, 52, 7, 55};
    const uint32_t row7[8] = {42, 26, 41, 25, 46, 30, 45, 29};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(f.at(4 + c, 2), row0[c]) << "column " << c;
        EXPECT_EQ(f.at(4 + c, 9), row7[c]) << "column " << c;
    }
    // Every element lands exactly once, where its pass and lane sampled.
    std::vector<int> seen(64, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const uint32_t i = f.at(4 + c, 2 + r);
            ASSERT_LT(i, 64u);
            ++seen[i];
            // Each index is split into a pass p (0 to 3), a lane l, a group g of four lanes and
            // the lane k within that group. For example, 48 gives p 3, g 0, k 0, so column 0 + 0 +
            // qx[3] = 1 and row 0 + 0 + qy[3] = 0, which matches row0[1].
            const int p = i / 16, l = i % 16, g = l / 4, k = l % 4;
            // The quad offsets, in order (0,0), (1,1), (0,1), (1,0), serve both the lane within a
            // group and the pass.
            const int qx[4] = {0, 1, 0, 1}, qy[4] = {0, 1, 1, 0};
            EXPECT_EQ(c, 4 * (g % 2) + 2 * qx[k] + qx[p]);
            EXPECT_EQ(r, 4 * (g / 2) + 2 * qy[k] + qy[p]);
        }
    // Each of the 64 indices counted once, so the store is a permutation of the block.
    for (int n : seen) EXPECT_EQ(n, 1);
}

TEST(BlockStore8x8, WritesNothingOutsideTheBlock) {
    const StoredFrame f = storeIndices(256);
    // 64 columns span the whole 256-byte row, so the check covers both sides of the block and the
    // rows above and below it.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 64; ++c) {
            const bool inside = r >= 2 && r < 10 && c >= 4 && c < 12;
            if (!inside) {
                EXPECT_EQ(f.at(c, r), kUntouched) << c << "," << r;
            }
        }
}

TEST(BlockStore8x8, PitchStepsInWholePixelsRoundedDown) {
    const StoredFrame f = storeIndices(1030);  // 257.5 pixels: steps 257
    EXPECT_EQ(f.pitchWords, 257);
    EXPECT_EQ(f.at(4, 2), 0u);
    EXPECT_EQ(f.at(4 + 7, 2 + 7), 29u);
    // Index 32 (pass 2, lane 0) lands one row up, 257 words further on, which shows the store
    // steps by the truncated pitch and not by 1030 bytes.
    EXPECT_EQ(f.at(4, 3), 32u);
}

}  // namespace
