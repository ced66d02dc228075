// An AVX-512 build's scene entries: the two tile entries over the pass-pair walk and the flight
// camera.

#include "kernel/targets/avx512/avx512_kernel.h"
#include "kernel/targets/avx512/pass_pair_walk.h"
#include "kernel/kernel_entries.h"
#include "kernel/frame/build_entries.h"
