// The reference build's scene entries: the two tile entries over the 4×4 walk and the flight camera.

#include "kernel/scalar/scalar_kernel.h"
#include "kernel/scalar/block_walk.h"
#include "kernel/kernel_entries.h"
#include "kernel/frame/build_entries.h"
