#pragma once

// Forced inlining for small kernel functions that take or return batches and run in the inner
// loops. On 64-bit Windows a batch argument or result goes through memory: the caller writes it
// in 16-byte pieces and the callee reads it back whole, which the processor cannot forward from
// the stores, and every call saves and restores xmm6 to xmm15. GCC leaves some of these calls
// out of line on its own.
#define ZP_FORCE_INLINE inline __attribute__((always_inline))

// The same for a lambda, written after its parameter list.
#define ZP_FORCE_INLINE_LAMBDA __attribute__((always_inline))
