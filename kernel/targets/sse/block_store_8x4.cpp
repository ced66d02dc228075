#include "kernel/targets/sse/block_store_8x4.h"

namespace zp_block_store {

// Lane k < 4 owns quad k of the left half, lane 4 + k quad k of the right half, with quad corners
// (0, 0), (2, 2), (0, 2), (2, 0); pass p takes pixel (0, 0), (1, 1), (0, 1) or (1, 0) of the quad.
const uint8_t kBlockStoreOrder8x4[4][8] = {
    {0, 24, 3, 27, 4, 28, 7, 31},
    {16, 8, 19, 11, 20, 12, 23, 15},
    {2, 26, 1, 25, 6, 30, 5, 29},
    {18, 10, 17, 9, 22, 14, 21, 13},
};

void storeBlock8x4(uint32_t* dst, int64_t rowPitch, const uint32_t* packed) {
    const int64_t step = rowPitch / 4;
    for (int r = 0; r < 4; ++r) {
        uint32_t* row = dst + r * step;
        for (int c = 0; c < 8; ++c) row[c] = packed[kBlockStoreOrder8x4[r][c]];
    }
}

}  // namespace zp_block_store
