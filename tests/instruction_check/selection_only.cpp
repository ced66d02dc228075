#include <immintrin.h>

// Compiled with the avx512spr build's flags: each function has one instruction of the extensions
// by which the engine selects that build (AVX-512 FP16, AVX-512 BF16, AVX-VNNI), none of which the
// build's code may use.
extern "C" __m512h halfPrecisionAdd(__m512h a, __m512h b) { return _mm512_add_ph(a, b); }
extern "C" __m256bh bfloat16Convert(__m512 a) { return _mm512_cvtneps_pbh(a); }
extern "C" __m256i vexDotProduct(__m256i sum, __m256i a, __m256i b) { return _mm256_dpbusd_avx_epi32(sum, a, b); }
