/*
 * Checks renderSize, which scales a client area by a factor, rounds halves away from zero and
 * keeps each side at least 1.
 */
#include <gtest/gtest.h>

#include "app/render_size.h"

namespace {

struct RenderSizeCase {
    int32_t clientWidth, clientHeight;
    float scale;
    int32_t width, height;
};

class RenderSizeTable : public testing::TestWithParam<RenderSizeCase> {};

TEST_P(RenderSizeTable, RoundsHalvesAwayFromZeroAndKeepsAtLeastOne) {
    const RenderSizeCase& c = GetParam();
    const RenderSize size = renderSize(c.clientWidth, c.clientHeight, c.scale);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

// 1001 × 0.5 = 500.5 rounds up to 501, and 3 × 0.7 = 2.1 gives 2. 1 × 0.4 = 0.4 would round to 0
// but is kept at 1. 1920 × 0.85 and 1080 × 0.85 give 1632 and 918.
INSTANTIATE_TEST_SUITE_P(Table, RenderSizeTable,
                         testing::Values(RenderSizeCase{1, 1, 0.4f, 1, 1},          // the lower bound
                                         RenderSizeCase{1001, 601, 0.5f, 501, 301},  // halves away from zero
                                         RenderSizeCase{2560, 1440, 0.5f, 1280, 720},
                                         RenderSizeCase{1920, 1080, 0.85f, 1632, 918},
                                         RenderSizeCase{1000, 3, 0.7f, 700, 2},
                                         RenderSizeCase{2560, 1440, 1.0f, 2560, 1440}));

}  // namespace
