// An AVX-512 build's global state: its render resolution and its four texture slots.

#include "kernel/targets/avx512/avx512_kernel.h"
#include "kernel/kernel_entries.h"
#include "kernel/frame/build_globals.h"
