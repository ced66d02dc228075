// The test probes of the AVX2 build, compiled with its flags into its namespace.

#include "kernel/targets/avx2/avx2_kernel.h"
#include "kernel/targets/common/block_walk_8x8.h"
#include "tests/kernel/vector_probe_body.h"
