#include <smmintrin.h>

// Compiled with -msse4.1: roundps and pmulld are beyond baseline x86-64.
__m128 floorLanes(__m128 v) { return _mm_floor_ps(v); }
__m128i multiplyLanes(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }
