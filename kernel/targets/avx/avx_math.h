#pragma once

// The AVX build's 8-lane powf, expf and logf: lane by lane, the C library's functions, so that
// the build's powers, exponentials and logarithms are the reference build's to the last bit.

#include <immintrin.h>

#include <cmath>

namespace ZP_KERNEL_NAMESPACE {

inline __m256 powf8(__m256 x, __m256 y) {
    float a[8], b[8], r[8];
    _mm256_storeu_ps(a, x);
    _mm256_storeu_ps(b, y);
    for (int i = 0; i < 8; ++i) r[i] = ::powf(a[i], b[i]);
    return _mm256_loadu_ps(r);
}

inline __m256 expf8(__m256 x) {
    float a[8], r[8];
    _mm256_storeu_ps(a, x);
    for (int i = 0; i < 8; ++i) r[i] = ::expf(a[i]);
    return _mm256_loadu_ps(r);
}

inline __m256 logf8(__m256 x) {
    float a[8], r[8];
    _mm256_storeu_ps(a, x);
    for (int i = 0; i < 8; ++i) r[i] = ::logf(a[i]);
    return _mm256_loadu_ps(r);
}

}  // namespace ZP_KERNEL_NAMESPACE
