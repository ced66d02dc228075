#pragma once

// The vector builds as the tests see them: name, compiled-target index, entries and probes, and
// the two questions a test asks before it renders with one: can this processor run the build's
// code, and does the engine select the build here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "engine/cpu_features.h"
#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "kernel/kernel_entries.h"
#include "kernel/tile_entry.h"
#include "tests/kernel/engine_frame.h"
#include "tests/kernel/vector_probes.h"

namespace zp_vector_test {

using ::engineFrame;

struct VectorBuild {
    const char* name;
    int targetIndex;  // in the compiled-target table; the engine selects the build from that level on
    int codeLevel;    // the lowest processor level whose instruction set the build's code stays within
    TileEntry renderTile;
    TileEntry renderTileAdaptive;
    SetUniformsEntry setUniforms;
    BindTextureEntry bindTexture;
    SceneCameraEntry sceneCamera;
    const VectorProbe& (*probe)();
};

#define ZP_VECTOR_BUILD(name, index, codeLevel, ns)                                                        \
    VectorBuild {                                                                                         \
        name, index, codeLevel, ns::renderTile, ns::renderTileAdaptive, ns::setUniforms, ns::bindTexture, \
            ns::sceneCamera, ns::probe                                                                    \
    }

inline const std::vector<VectorBuild>& vectorBuilds() {
    static const std::vector<VectorBuild> builds = {
        ZP_VECTOR_BUILD("avx2", 4, 4, zp_kernel_avx2),
        ZP_VECTOR_BUILD("avx512skx", 5, 5, zp_kernel_avx512skx),
        ZP_VECTOR_BUILD("avx512icl", 6, 6, zp_kernel_avx512icl),
        // Its code needs only the avx512skx set (its instruction check holds it there); AVX-512
        // BF16 and FP16 and AVX-VNNI only make the engine select it.
        ZP_VECTOR_BUILD("avx512spr", 7, 5, zp_kernel_avx512spr),
        ZP_VECTOR_BUILD("avx", 3, 3, zp_kernel_avx),
    };
    return builds;
}

// Processor levels are cumulative: a processor runs the code of every level up to its own.
// Asked by the tests that call a build's entries and probes directly.
inline bool processorRunsCode(const VectorBuild& build) {
    return processorTargetLevel() >= build.codeLevel;
}

// The engine selects, and accepts by name, only the builds up to the processor's own level.
// Asked by the tests that render through the engine.
inline bool engineSelects(const VectorBuild& build) {
    return processorTargetLevel() >= build.targetIndex;
}

#define ZP_SKIP_UNLESS_RUNS_CODE(build)             \
    if (!zp_vector_test::processorRunsCode(build)) \
    GTEST_SKIP() << (build).name << "'s code cannot run on this processor"

// A 128×128 texture chain of our own, levels packed one after another at 4 bytes per texel, with
// smooth bands and some texel noise in every channel.
inline const std::vector<uint32_t>& testTextureChain() {
    static const std::vector<uint32_t> chain = [] {
        std::vector<uint32_t> texels;
        for (int size = 128; size >= 1; size /= 2)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const double u = (x + 0.5) / size, v = (y + 0.5) / size;
                    const uint32_t noise = (static_cast<uint32_t>(x * 73856093u ^ y * 19349663u) >> 7) & 31u;
                    const auto byte = [&](double s) { return static_cast<uint32_t>(std::min(255.0, std::max(0.0, s))); };
                    const uint32_t r = byte(110 + 80 * std::sin(6.283 * (u + 0.3 * v)) + noise);
                    const uint32_t g = byte(100 + 60 * std::cos(6.283 * 2 * v) + noise);
                    const uint32_t b = byte(90 + 50 * std::sin(6.283 * 3 * (u - v)) + noise);
                    texels.push_back(0xFF000000u | r << 16 | g << 8 | b);
                }
        return texels;
    }();
    return chain;
}

// Binds the test chain to slots 0 and 1 and a 1×1 zero texel to slots 2 and 3, as the engine does.
inline void bindTestTextures(BindTextureEntry bindTexture) {
    static const uint32_t zero = 0;
    bindTexture(0, 128, 128, 4, 512, testTextureChain().data());
    bindTexture(1, 128, 128, 4, 512, testTextureChain().data());
    for (int slot : {2, 3}) bindTexture(slot, 1, 1, 4, 4, &zero);
}

// A frame drawn by calling a tile entry (of any build, the reference included) directly, tile by
// tile, at the padded size. With a bindTexture entry the test textures are bound first; without,
// the bound ones stay.
inline std::vector<uint32_t> directFrame(SetUniformsEntry setUniforms, BindTextureEntry bindTexture, TileEntry entry,
                                         int width, int height, float time, const CameraPose* camera = nullptr) {
    std::vector<uint32_t> pixels(width * height);
    setUniforms(static_cast<float>(width), static_cast<float>(height));
    if (bindTexture) bindTestTextures(bindTexture);
    for (int ty = 0; ty < height / 16; ++ty)
        for (int tx = 0; tx < width / 16; ++tx)
            entry(16, ty * (width / 16) + tx, tx, ty, width, height, width * 4, pixels.data(), time, 0, camera);
    return pixels;
}

// A vector build's frame, full or adaptive, with the test textures bound.
inline std::vector<uint32_t> buildFrame(const VectorBuild& b, bool adaptive, int width, int height, float time) {
    return directFrame(b.setUniforms, b.bindTexture, adaptive ? b.renderTileAdaptive : b.renderTile, width, height, time);
}

// How two frames differ per colour channel (alpha compared for equality only).
struct FrameDifference {
    int64_t pixels = 0;
    int64_t within2 = 0;  // pixels whose channels all differ by 2 or less
    int64_t beyond16 = 0;
    int64_t beyond32 = 0;
    int largest = 0;
    bool alphaDiffers = false;
};

inline FrameDifference compareFrames(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    FrameDifference d;
    d.pixels = static_cast<int64_t>(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16}) {
            const int ca = (a[i] >> shift) & 0xFF, cb = (b[i] >> shift) & 0xFF;
            worst = std::max(worst, std::abs(ca - cb));
        }
        if ((a[i] >> 24) != (b[i] >> 24)) d.alphaDiffers = true;
        if (worst <= 2) ++d.within2;
        if (worst > 16) ++d.beyond16;
        if (worst > 32) ++d.beyond32;
        d.largest = std::max(d.largest, worst);
    }
    return d;
}


}  // namespace zp_vector_test
