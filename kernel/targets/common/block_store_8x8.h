#pragma once

// The 8×8 block store that the vector builds' block walks share. It is compiled once, for
// baseline x86-64, outside every build's namespace.

#include <cstdint>

namespace zp_block_store {

// Packed element 16 × pass + lane for each pixel of the block, block row (from the bottom) by column.
extern const uint8_t kBlockStoreOrder8x8[8][8];

// Writes the 64 packed pixels of one 8×8 block, given in pass order, into eight frame rows that
// start at dst and lie rowPitch bytes apart (whole pixels, rounded toward zero).
void storeBlock8x8(uint32_t* dst, int64_t rowPitch, const uint32_t* packed);

}  // namespace zp_block_store
