// The test probes of an AVX-512 build, compiled with that build's flags into its namespace.

#include "kernel/targets/avx512/avx512_kernel.h"
#include "kernel/targets/avx512/pass_pair_walk.h"
#include "tests/kernel/vector_probe_body.h"
