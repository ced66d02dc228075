#pragma once

// Test probes into the vector builds: each build compiles its probe source (avx_probe.cpp,
// avx2_probe.cpp or avx512_probe.cpp, over vector_probe_body.h) with its own flags into its own
// namespace, so that the tests themselves stay baseline code and call a build only when the
// processor can run it.

#include <cstdint>

// Shades n samples at (fx[i], fy[i]); writes red, green, blue and alpha, n floats each.
using StubShade = void (*)(void* context, float* rgba, const float* fx, const float* fy, int n);

enum class ProbeMath { Exp, Log, Pow };

struct VectorProbe {
    int width;        // samples per shader call
    // The build's block walk over a stub shader; returns the number of shader calls.
    int (*walkTile)(bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY, int32_t rowPitch,
                    uint32_t* pixels, StubShade shade, void* context);
    // The build's exp, log or pow of n values, `width` lanes at a time (n a multiple of `width`;
    // b only for pow); pow under a lane mask (nonzero = active; null = all lanes).
    void (*math)(ProbeMath op, int n, const float* a, const float* b, const int32_t* active, float* out);
    // The build's pixel main on the scene for `width` samples, with the build's bound resolution.
    void (*shadeScene)(float time, const float* fx, const float* fy, float* rgba);
    // The build's gather of `width` 32-bit words from base under a lane mask (nonzero = active).
    void (*gather)(const void* base, const int32_t* index, const int32_t* active, uint32_t* out);
    // The build's scene distance of `width` points (x, y, z, `width` floats each) with an early-out
    // threshold, under a lane mask (nonzero = active).
    void (*distance)(const float* xyz, float threshold, const int32_t* active, float* out);
    // The build's floor of `width` lanes.
    void (*floor)(const float* a, float* out);
    // The value noise's corner values of `width` lattice hashes.
    void (*noiseCorners)(const uint32_t* hash, float* out);
};

#define ZP_DECLARE_VECTOR_PROBE(ns) \
    namespace ns {                  \
    const VectorProbe& probe();     \
    }

ZP_DECLARE_VECTOR_PROBE(zp_kernel_avx)
ZP_DECLARE_VECTOR_PROBE(zp_kernel_avx2)
ZP_DECLARE_VECTOR_PROBE(zp_kernel_avx512skx)
ZP_DECLARE_VECTOR_PROBE(zp_kernel_avx512icl)
ZP_DECLARE_VECTOR_PROBE(zp_kernel_avx512spr)
