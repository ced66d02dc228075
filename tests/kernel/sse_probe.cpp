// The test probes of an SSE build (sse2 or sse4), compiled with its flags into its namespace.

#include "kernel/targets/sse/sse_kernel.h"
#include "kernel/targets/sse/block_walk_8x4.h"
#include "tests/kernel/vector_probe_body.h"
