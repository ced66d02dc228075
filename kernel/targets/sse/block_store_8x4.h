#pragma once

// The 8×4 block store that the SSE2 and SSE4.1 block walks share. It is compiled once, for
// baseline x86-64, outside every build's namespace.

#include <cstdint>

namespace zp_block_store {

// Packed element 8 × pass + lane for each pixel of the block, block row (from the bottom) by column.
extern const uint8_t kBlockStoreOrder8x4[4][8];

// Writes the 32 packed pixels of one 8×4 block, given in pass order, into four frame rows that
// start at dst and lie rowPitch bytes apart (whole pixels, rounded toward zero).
void storeBlock8x4(uint32_t* dst, int64_t rowPitch, const uint32_t* packed);

}  // namespace zp_block_store
