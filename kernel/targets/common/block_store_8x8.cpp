#include "kernel/targets/common/block_store_8x8.h"

namespace zp_block_store {

// Lane 4g + k owns quad k (pattern Q) of quarter g; pass p takes pixel Q(p) of the quad, with
// Q = (0, 0), (1, 1), (0, 1), (1, 0) as (column, row).
const uint8_t kBlockStoreOrder8x8[8][8] = {
    {0, 48, 3, 51, 4, 52, 7, 55},     {32, 16, 35, 19, 36, 20, 39, 23},
    {2, 50, 1, 49, 6, 54, 5, 53},     {34, 18, 33, 17, 38, 22, 37, 21},
    {8, 56, 11, 59, 12, 60, 15, 63},  {40, 24, 43, 27, 44, 28, 47, 31},
    {10, 58, 9, 57, 14, 62, 13, 61},  {42, 26, 41, 25, 46, 30, 45, 29},
};

void storeBlock8x8(uint32_t* dst, int64_t rowPitch, const uint32_t* packed) {
    const int64_t step = rowPitch / 4;
    for (int r = 0; r < 8; ++r) {
        uint32_t* row = dst + r * step;
        for (int c = 0; c < 8; ++c) row[c] = packed[kBlockStoreOrder8x8[r][c]];
    }
}

}  // namespace zp_block_store
