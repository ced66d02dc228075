#pragma once

// Every kernel build compiles the shared kernel templates into a namespace of its own, named by
// ZP_KERNEL_NAMESPACE, so that no two builds' instantiations share a linker name.
#ifndef ZP_KERNEL_NAMESPACE
#error "A kernel build defines ZP_KERNEL_NAMESPACE before it includes the kernel."
#endif
