// An SSE build's global state: its render resolution and its four texture slots.

#include "kernel/targets/sse/sse_kernel.h"
#include "kernel/kernel_entries.h"
#include "kernel/frame/build_globals.h"
