/*
 * Fills one vector build's VectorProbe table with adapters that copy plain arrays into the build's
 * Backend lane types, call one of the build's kernel routines, and copy the lanes back out. W, the
 * backend's lane count, sets how many elements each adapter reads and writes per batch. Lane masks
 * start as nonzero-or-zero ints, become 1 or 0 per lane, and are turned into masks by comparing
 * their float values against 0.5. probe() builds its table once, on first call, and returns that
 * same table every time.
 */
#pragma once

// The probe functions of one vector build, included by that build's probe source after the
// build's kernel and walk headers.

#include <cstring>

#include "kernel/frame/scene_shader.h"
#include "tests/kernel/vector_probes.h"

namespace ZP_KERNEL_NAMESPACE {
namespace {

constexpr int W = Backend::kWidth;

// Lets walkTile drive a plain StubShade function pointer: each call unpacks the F lanes into float
// arrays, forwards them with the caller's context, and counts the call.
struct CallbackShader {
    StubShade shade;
    void* context;
    int calls;
    void operator()(float* out, Backend::F fx, Backend::F fy) {
        float x[W], y[W];
        for (int i = 0; i < W; ++i) {
            x[i] = fx[i];
            y[i] = fy[i];
        }
        // The stub writes rgba as four planes of W floats each: red, then green, blue and alpha.
        shade(context, out, x, y, W);
        ++calls;
    }
};

int walkWithStub(bool adaptive, int32_t tileSize, int32_t tileX, int32_t tileY, int32_t rowPitch, uint32_t* pixels,
                 StubShade shade, void* context) {
    CallbackShader shader{shade, context, 0};
    walkTile(shader, adaptive, tileSize, tileX, tileY, rowPitch, pixels);
    return shader.calls;
}

void math(ProbeMath op, int n, const float* a, const float* b, const int32_t* active, float* out) {
    static_assert(sizeof(Backend::F) == 4 * W, "a batch is its lanes");
    // Each batch copies exactly W floats in and out, so n must be a multiple of W; with W = 8 and
    // n = 24 the loop runs three batches.
    for (int at = 0; at < n; at += W) {
        // y starts at zero so that exp and log, which get a null b, still hold a defined value in
        // the batch.
        Backend::F x, y(0.0f), r;
        std::memcpy(&x, a + at, sizeof x);
        if (b) std::memcpy(&y, b + at, sizeof y);
        Backend::M mask = Backend::allLanes();
        if (active) {
            Backend::I on;
            for (int i = 0; i < W; ++i) on[i] = active[at + i] ? 1u : 0u;
            // An active lane's 1 becomes 1.0 > 0.5, true; an inactive lane's 0 becomes 0.0, false.
            mask = Backend::toFloat(on) > Backend::F(0.5f);
        }
        switch (op) {
            case ProbeMath::Exp: r = Backend::exp(x); break;
            case ProbeMath::Log: r = Backend::log(x); break;
            case ProbeMath::Pow: r = Backend::pow(x, y, mask); break;
        }
        std::memcpy(out + at, &r, sizeof r);
    }
}

void shadeScene(float time, const float* fx, const float* fy, float* rgba) {
    TileArgs args{time, nullptr};
    // The frame constants stay value-initialised; only the time comes from the caller.
    FrameConstants constants{};
    PixelContext<Backend> context{&args, &constants, &sceneUniforms, textureSlots};
    Backend::F x, y;
    for (int i = 0; i < W; ++i) {
        x[i] = fx[i];
        y[i] = fy[i];
    }
    ScenePixelShader shader{context};
    shader(rgba, x, y);
}

void gather(const void* base, const int32_t* index, const int32_t* active, uint32_t* out) {
    Backend::I idx, on;
    for (int i = 0; i < W; ++i) {
        idx[i] = static_cast<uint32_t>(index[i]);
        on[i] = active[i] ? 1u : 0u;
    }
    const Backend::M mask = Backend::toFloat(on) > Backend::F(0.5f);
    const Backend::I r = Backend::gather32(base, idx, mask);
    for (int i = 0; i < W; ++i) out[i] = r[i];
}

void distance(const float* xyz, float threshold, const int32_t* active, float* out) {
    Vec3<Backend> p;
    Backend::I on;
    for (int i = 0; i < W; ++i) {
        // xyz holds three planes of W floats each: all x values, then all y values, then all z
        // values.
        p.x[i] = xyz[i];
        p.y[i] = xyz[W + i];
        p.z[i] = xyz[2 * W + i];
        on[i] = active[i] ? 1u : 0u;
    }
    const Backend::M mask = Backend::toFloat(on) > Backend::F(0.5f);
    const Backend::F d = sceneDistance<Backend>(p, threshold, mask);
    for (int i = 0; i < W; ++i) out[i] = d[i];
}

void floorLanes(const float* a, float* out) {
    Backend::F x;
    for (int i = 0; i < W; ++i) x[i] = a[i];
    const Backend::F r = Backend::floor(x);
    for (int i = 0; i < W; ++i) out[i] = r[i];
}

void noiseCorners(const uint32_t* hash, float* out) {
    Backend::I h;
    for (int i = 0; i < W; ++i) h[i] = hash[i];
    const Backend::F r = latticeCornerValue<Backend>(h);
    for (int i = 0; i < W; ++i) out[i] = r[i];
}

}  // namespace

const VectorProbe& probe() {
    // The initialiser is positional, so its order must follow VectorProbe's field order.
    static const VectorProbe p{W, walkWithStub, math, shadeScene, gather, distance, floorLanes, noiseCorners};
    return p;
}

}  // namespace ZP_KERNEL_NAMESPACE
