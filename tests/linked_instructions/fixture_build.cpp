#include <immintrin.h>

// Compiled with the AVX2 flags: one function stands for a kernel build's code in its namespace,
// the other for a function outside every build's namespace that carries the build's instructions.

namespace zp_fixture_avx2 {

void addLanes(int* dst, const int* a, const int* b) {
    const __m256i sum = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), sum);
}

}  // namespace zp_fixture_avx2

#ifdef ZP_FIXTURE_STRAY
void addLanesOutsideBuilds(int* dst, const int* a, const int* b) {
    const __m256i sum = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), sum);
}
#endif
