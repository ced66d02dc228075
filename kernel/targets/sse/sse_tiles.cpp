// An SSE build's scene entries: the two tile entries over the 8×4 walk and the flight camera.

#include "kernel/targets/sse/sse_kernel.h"
#include "kernel/targets/sse/block_walk_8x4.h"
#include "kernel/kernel_entries.h"
#include "kernel/frame/build_entries.h"
