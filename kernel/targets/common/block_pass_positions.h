#pragma once

// Sample positions of an 8×8 block walk, formed in vector registers from a table of offsets: a
// batch written lane by lane and read back whole by the shader cannot be forwarded from the
// narrow stores, and the call stalls on it.

#include <cstring>

#include "kernel/frame/sparse_shading.h"
#include "kernel/targets/common/block_statistics.h"

namespace ZP_KERNEL_NAMESPACE {

// Offsets of the 16 samples of each pass from a block's first pixel centre, passes one after
// another, so that consecutive passes are consecutive lanes.
struct BlockPassOffsets {
    float x[4][16];
    float y[4][16];
};

constexpr BlockPassOffsets blockPassOffsets() {
    BlockPassOffsets o{};
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 16; ++k) {
            o.x[p][k] = static_cast<float>(kBlockLaneX[k] + kPassX[p]);
            o.y[p][k] = static_cast<float>(kBlockLaneY[k] + kPassY[p]);
        }
    return o;
}

inline constexpr BlockPassOffsets kBlockPassOffsets = blockPassOffsets();

// Passes first, first + 1, ... in lanes 0-15, 16-31, ... of fx and fy for the block whose first
// pixel centre is (x0, y0), first + (lanes of F) / 16 at most 4: the values setPassPositions
// gives, x0 + offset in every lane.
template <class F>
inline void setBlockPassPositions(F& fx, F& fy, float x0, float y0, int first) {
    static_assert(sizeof(F) % (16 * sizeof(float)) == 0, "a batch holds whole passes");
    F dx, dy;
    std::memcpy(&dx, kBlockPassOffsets.x[first], sizeof dx);
    std::memcpy(&dy, kBlockPassOffsets.y[first], sizeof dy);
    fx = F(x0) + dx;
    fy = F(y0) + dy;
}

}  // namespace ZP_KERNEL_NAMESPACE
