// The AVX2 build's scene entries: the two tile entries over the 8×8 walk and the flight camera.

#include "kernel/targets/avx2/avx2_kernel.h"
#include "kernel/targets/common/block_walk_8x8.h"
#include "kernel/kernel_entries.h"
#include "kernel/frame/build_entries.h"
