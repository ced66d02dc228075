#pragma once

// Seconds on the monotonic performance counter. Every time the shell keeps (scene clock,
// frame-step clock, rate interval, notices, --seconds) is a difference of two of these values.
// Safe to call from any thread.
double nowSeconds();
