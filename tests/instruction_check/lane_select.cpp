#include <immintrin.h>

// A select whose mask is a comparison. With AVX but not AVX2, GCC 12 turns the 256-bit blend into
// one branch per lane on the lane's sign; with AVX2 it is a single vblendvps.
__m256 selectNegative(__m256 a, __m256 b, __m256 x) {
    return _mm256_blendv_ps(b, a, _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ));
}
